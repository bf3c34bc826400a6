#!/bin/sh
# Builds setup.exe from this source in a tree of its own with the build
# settings of one variant, and checks the executables it made. The
# end-to-end first run then installs from that tree's setup.exe.
#
#     tests/build/variant_tree.sh signed SOURCE_DIR TREE UNSIGNED_SETUP_EXE
#     tests/build/variant_tree.sh deflate SOURCE_DIR TREE ZOPFLI_CACHE_DIR
#     tests/build/variant_tree.sh lzma SOURCE_DIR TREE LZMA_CACHE_DIR LZMA_PACK
#
# signed: a throw-away certificate authority and code-signing certificate are
# made with openssl in TREE (they never leave the build tree), the tree is
# built with SIGN_PKCS12 and SIGN_PASSWORD_FILE, and osslsigncode must accept
# setup.exe and Uninstall.exe against that authority (and refuse the unsigned
# build's setup.exe, so that the check is known to tell the two apart); the
# package must carry the signed Uninstall.exe, and both executables must
# still pass the hardening check.
#
# deflate: the tree is built with PACKAGE_COMPRESSION=deflate, its zopfli
# cache being the given one (the calling build's, so that the dictionary is
# deflated once, not on every run); French.dic and Uninstall.exe must be
# deflated in the package, licence.txt stored, and every entry must read back
# as its file.
#
# lzma: the same with PACKAGE_COMPRESSION=lzma and the given LZMA cache:
# French.dic and Uninstall.exe must be method-14 entries that the calling
# build's lzma_pack decodes to their files, and the package must pass the
# package check's LZMA rules.
set -eu
kind=$1
source_dir=$2
tree=$3
shift 3

rm -rf "$tree"
mkdir -p "$tree"
build="$tree/build"
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

make_certificate() {
    dir="$tree/certificate"
    mkdir -p "$dir"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
        >"$dir/signer.ext"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Throw-away test authority" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
        -keyout "$dir/authority.key" -out "$dir/authority.pem" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=Throw-away test signer" \
        -keyout "$dir/signer.key" -out "$dir/signer.csr" 2>/dev/null
    openssl x509 -req -days 2 -in "$dir/signer.csr" -CA "$dir/authority.pem" -CAkey "$dir/authority.key" \
        -CAcreateserial -extfile "$dir/signer.ext" -out "$dir/signer.pem" 2>/dev/null
    echo "throw-away $(date +%s)" >"$dir/password"
    openssl pkcs12 -export -inkey "$dir/signer.key" -in "$dir/signer.pem" -certfile "$dir/authority.pem" \
        -passout "file:$dir/password" -out "$dir/signer.p12"
}

case "$kind" in
    signed)
        unsigned_setup=$1
        make_certificate
        settings="-DSIGN_PKCS12=$tree/certificate/signer.p12 -DSIGN_PASSWORD_FILE=$tree/certificate/password"
        ;;
    deflate)
        settings="-DPACKAGE_COMPRESSION=deflate -DZOPFLI_CACHE_DIR=$1"
        ;;
    lzma)
        settings="-DPACKAGE_COMPRESSION=lzma -DLZMA_CACHE_DIR=$1"
        lzma_pack=$2
        ;;
    *)
        echo "variant_tree.sh: unknown variant $kind" >&2
        exit 2
        ;;
esac

# shellcheck disable=SC2086
cmake -S "$source_dir" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel $settings >/dev/null
cmake --build "$build" --target setup -j "$(nproc)" >"$tree/build.log" 2>&1 || {
    cat "$tree/build.log" >&2
    echo "FAILED: the $kind tree does not build" >&2
    exit 1
}
setup="$build/resources/setup.exe"
uninstaller="$build/uninstall/Uninstall.exe"
package="$build/resources/package.zip"

case "$kind" in
    signed)
        for exe in "$setup" "$uninstaller"; do
            if osslsigncode verify -CAfile "$tree/certificate/authority.pem" -in "$exe" >"$tree/verify.log" 2>&1; then
                echo "ok: osslsigncode verify accepts $(basename "$exe")"
            else
                cat "$tree/verify.log" >&2
                fail "osslsigncode verify refuses $exe"
            fi
        done
        if osslsigncode verify -CAfile "$tree/certificate/authority.pem" -in "$unsigned_setup" >/dev/null 2>&1; then
            fail "osslsigncode verify accepts the unsigned $unsigned_setup as well"
        fi
        python3 "$source_dir/tests/build/check_entries.py" "$package" Uninstall.exe="$uninstaller":stored ||
            fail "the package's Uninstall.exe is not the signed one"
        # A time-stamping server that cannot be reached (nothing listens on
        # the discard port here): signing fails and leaves no executable.
        cp "$unsigned_setup" "$tree/unstamped.exe"
        if sh "$source_dir/scripts/sign_exe.sh" "$tree/unstamped.exe" "$tree/certificate/signer.p12" \
            --password-file "$tree/certificate/password" --timestamp-url http://127.0.0.1:9/ 2>/dev/null; then
            fail "signing succeeded without its time stamp"
        elif [ -e "$tree/unstamped.exe" ]; then
            fail "a failed signature left the executable in place"
        else
            echo "ok: a signature without its time stamp fails and removes the executable"
        fi
        ;;
    deflate)
        python3 "$source_dir/tests/build/check_entries.py" "$package" \
            licence.txt="$build/resources/licence.txt":stored \
            French.dic="$(sed -n 's/^DICTIONARY_SOURCE:[A-Z]*=//p' "$build/CMakeCache.txt")":deflated \
            Uninstall.exe="$uninstaller":deflated || fail "the deflated package"
        echo "setup.exe: $(wc -c <"$setup") bytes"
        ;;
    lzma)
        python3 "$source_dir/tests/build/check_entries.py" --lzma-tool "$lzma_pack" "$package" \
            licence.txt="$build/resources/licence.txt":stored \
            French.dic="$(sed -n 's/^DICTIONARY_SOURCE:[A-Z]*=//p' "$build/CMakeCache.txt")":lzma \
            Uninstall.exe="$uninstaller":lzma || fail "the LZMA package"
        python3 "$source_dir/scripts/check_package.py" "$package" --extracted French.dic Uninstall.exe \
            --shown licence.txt --lzma-tool "$lzma_pack" || fail "the package check of the LZMA package"
        echo "setup.exe: $(wc -c <"$setup") bytes"
        ;;
esac

python3 "$source_dir/tests/build/check_pe.py" "$setup" "$uninstaller" || fail "hardening check of the $kind executables"
[ "$failures" -eq 0 ]
