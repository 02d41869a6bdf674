#!/usr/bin/env bash
# Storage benchmarks, each measured side by side with the tools it is judged
# against in the same run, and reported as ratios.
#   bench/storage.sh [work-folder]   (needs about 6 GiB of free disk there)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${VELTRANE_BUILD_DIR:-build}/bench/bench_storage
work=${1:-$(mktemp -d /tmp/veltrane-bench-storage-XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

secs() { local s; s=$(date +%s.%N); "$@" >/dev/null; echo "$(date +%s.%N) - $s" | bc -l; }
ratio() { echo "scale=3; $1 / $2" | bc -l; }

echo "== (a) one cached 1 GiB file"
mkdir -p "$work/big"
head -c 1G /dev/urandom > "$work/big/one.bin"
cat "$work/big/one.bin" > /dev/null
openssl_mbs=$(openssl speed -evp sha256 -bytes 1048576 -seconds 3 2>/dev/null | awk '/^sha256/ {print $2}' | tr -d k)
openssl_gbs=$(echo "scale=3; $openssl_mbs * 1000 / 1000000000" | bc -l)
read -r t bytes _ _ < <("$bin" index "$work/big")
ours_gbs=$(echo "scale=3; $bytes / $t / 1000000000" | bc -l)
t_sum=$(secs sha256sum "$work/big/one.bin")
echo "openssl speed sha256 (1 MiB blocks): ${openssl_gbs} GB/s"
echo "storage_index_files:                 ${ours_gbs} GB/s  ($(ratio "$ours_gbs" "$openssl_gbs")x openssl; target >= 0.85)"
echo "sha256sum:                           $(echo "scale=3; $bytes / $t_sum / 1000000000" | bc -l) GB/s"

echo "== (b) 20,000 files of 1-64 KiB in 200 folders"
python3 - "$work/small" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(7)
for d in range(200):
    folder = os.path.join(root, f"d{d:03d}")
    os.makedirs(folder, exist_ok=True)
    for f in range(100):
        with open(os.path.join(folder, f"f{f:03d}.bin"), "wb") as out:
            out.write(os.urandom(random.randint(1, 64) * 1024))
PY
cat "$work"/small/*/* > /dev/null
read -r t_ours _ files _ < <("$bin" index "$work/small")
t_one=$(secs bash -c "find '$work/small' -type f -print0 | xargs -0 sha256sum")
t_two=$(secs bash -c "find '$work/small' -type f -print0 | xargs -0 -P2 sha256sum")
t_ossl=$(secs bash -c "find '$work/small' -type f -print0 | xargs -0 -P2 openssl dgst -sha256")
echo "storage_index_files: ${t_ours} s for $files files"
echo "sha256sum, one process: ${t_one} s; xargs -P2 sha256sum: ${t_two} s; xargs -P2 openssl dgst -sha256: ${t_ossl} s"
echo "speed-up over xargs -P2 sha256sum: $(ratio "$t_two" "$t_ours")x (target >= 2)"
echo "speed-up over xargs -P2 openssl dgst (the same SHA-256 code): $(ratio "$t_ossl" "$t_ours")x (target >= 1.5)"

echo "== (e) re-index of the same 20,000 files, unchanged since the last index"
cache="$work/index.cache"
read -r _ _ _ _ full_print < <("$bin" index "$work/small")
"$bin" reindex "$work/small" "$cache" > /dev/null   # the last index, which writes the cache
sleep 1.2                                           # its files are older than its start by then
find "$work/small" -printf '%s %T@ %p\n' > /dev/null  # warm the metadata caches
t_find=(); t_re=()
for run in 1 2 3 4 5; do
  read -r t _ _ _ print < <("$bin" reindex "$work/small" "$cache")
  [ "$print" = "$full_print" ] || { echo "the re-index differs from a full index"; exit 1; }
  t_re+=("$t")
  t_find+=("$(secs find "$work/small" -printf '%s %T@ %p\n')")
done
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
t_re_m=$(median "${t_re[@]}"); t_find_m=$(median "${t_find[@]}")
echo "unchanged re-index: ${t_re_m} s; find -printf '%s %T@ %p': ${t_find_m} s; ratio $(ratio "$t_re_m" "$t_find_m")x (target <= 1.3); the answer is the full index's"

echo "== (c) folder usage of 200,000 files"
python3 - "$work/many" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(400):
    folder = os.path.join(root, f"d{d:03d}")
    os.makedirs(folder, exist_ok=True)
    for f in range(500):
        with open(os.path.join(folder, f"f{f:03d}"), "wb") as out:
            out.write(b"x" * (f % 97))
PY
"$bin" usage "$work/many" > /dev/null; du -sb --apparent-size "$work/many" > /dev/null  # warm the caches
read -r t_usage _ _ _ < <("$bin" usage "$work/many")
t_du=$(secs du -sb --apparent-size "$work/many")
echo "folder usage: ${t_usage} s; du -sb --apparent-size: ${t_du} s; ratio $(ratio "$t_usage" "$t_du")x (target <= 1.2)"

echo "== (d) peak resident memory while indexing a 4 GiB file"
rm -rf "$work/big" "$work/small" "$work/many"
mkdir -p "$work/huge"
head -c 4G /dev/zero > "$work/huge/four.bin"
read -r t _ _ rss _ < <("$bin" index "$work/huge")
echo "peak RSS: $((rss / 1024)) MiB (target < 64 MiB), ${t} s"
