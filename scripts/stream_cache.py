"""The cache of packed entry data that deflate_cached.py (zopfli's raw
deflate streams) and lzma_cached.py (lzma_pack's method-14 data) share.

An entry's data lie in the cache directory as KEY + SUFFIX, where KEY is the
hexadecimal SHA-256 of the packer's words (its name, the version and options
that change its output, joined by spaces), a zero byte and the input:

    sha256(b"zopfli --deflate --i15" + b"\\0" + input)               .deflate
    sha256(b"lzma_pack 26.02 8 0 0 262144 0" + b"\\0" + input)       .lzma

A cached entry is handed out only when the packer's own check says it
unpacks to exactly the input; one that does not (a damaged cache) is made
anew. A new entry is written beside its place under a name of its own and
renamed over it once checked, so that a cut-off run never leaves half an
entry under the input's key.
"""

import hashlib
import os
import tempfile


def cache_key(packer_words, data):
    """The hexadecimal SHA-256 under which the data packed by these words
    are kept."""
    digest = hashlib.sha256()
    digest.update(" ".join(packer_words).encode() + b"\0")
    digest.update(data)
    return digest.hexdigest()


def cached_or_made(cache_dir, packer_words, suffix, data, make, unpacks_to_data, refusal):
    """The packed data of `data`: the cache's entry when unpacks_to_data(path)
    accepts it, or else made by make(path), which writes them at path, and
    kept in the cache once unpacks_to_data accepts them too. A fresh entry
    that it refuses raises RuntimeError(refusal)."""
    os.makedirs(cache_dir, exist_ok=True)
    cached = os.path.join(cache_dir, cache_key(packer_words, data) + suffix)
    if os.path.exists(cached) and unpacks_to_data(cached):
        with open(cached, "rb") as f:
            return f.read()
    fd, partial = tempfile.mkstemp(dir=cache_dir, suffix=".partial")
    os.close(fd)
    try:
        make(partial)
        if not unpacks_to_data(partial):
            raise RuntimeError(refusal)
        with open(partial, "rb") as f:
            packed = f.read()
        os.replace(partial, cached)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return packed


def write_replacing(path, data):
    """Writes the file beside its place and renames it over the old one, so
    that the build never sees a half-written output."""
    partial = path + ".partial"
    with open(partial, "wb") as out:
        out.write(data)
    os.replace(partial, path)
