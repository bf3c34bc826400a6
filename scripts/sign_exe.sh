#!/bin/sh
# Signs a built executable in place with Authenticode (osslsigncode, SHA-256).
#
#     scripts/sign_exe.sh EXE PKCS12 [--password-file FILE] [--timestamp-url URL]
#
# PKCS12 holds the code-signing key and its certificate chain; FILE holds the
# password of that file on its first line. With a URL the signature is
# counter-signed by that RFC 3161 time-stamping server, without one it carries
# no time stamp. The signed file replaces EXE only when signing succeeded; on
# failure EXE is removed, so that an unsigned executable is never taken for
# a signed one and the next build links it again.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: sign_exe.sh EXE PKCS12 [--password-file FILE] [--timestamp-url URL]" >&2
    exit 2
fi
exe=$1
pkcs12=$2
shift 2
password_file=""
timestamp_url=""
while [ $# -gt 0 ]; do
    case "$1" in
        --password-file) password_file=$2; shift 2 ;;
        --timestamp-url) timestamp_url=$2; shift 2 ;;
        *) echo "sign_exe.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

signed="$exe.signed"
rm -f "$signed"
set -- sign -pkcs12 "$pkcs12" -h sha256 -n "Tamberlyn's Dizedudeviro"
if [ -n "$password_file" ]; then
    set -- "$@" -readpass "$password_file"
fi
if [ -n "$timestamp_url" ]; then
    set -- "$@" -ts "$timestamp_url"
fi
if osslsigncode "$@" -in "$exe" -out "$signed" >"$signed.log" 2>&1; then
    rm -f "$signed.log"
    mv -f "$signed" "$exe"
else
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log" "$exe"
    echo "sign_exe.sh: signing $exe failed; the unsigned file was removed" >&2
    exit 1
fi
