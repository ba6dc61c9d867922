#!/usr/bin/env bash
# The Create benchmark: end-to-end time against a scripted ImageMagick +
# png2icns pipeline, icon quality against a Lanczos reference, and the
# bundle's size. Rewrites README.md beside this script with the results.
#
#   bench/create/run.sh <build-dir> [runs]      runs: 7 unless given (at least 5)
#
# Everything stays on this machine: the bundles are built into temporary home
# folders and their address is never opened.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <build-dir> [runs]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
RUNS=${2:-7}
if ! [[ $RUNS =~ ^[0-9]+$ ]] || [ "$RUNS" -lt 5 ]; then
  echo "$0: runs must be a number of at least 5" >&2
  exit 2
fi
HERE=$(cd "$(dirname "$0")" && pwd)
README=$HERE/README.md

# ImageMagick by full path: another program named convert may come first on PATH.
CONVERT=/usr/bin/convert
COMPARE=/usr/bin/compare
RESOURCES=$BUILD/Vellmark.app/Contents/Resources
SIPS=$RESOURCES/tools/sips
DEFAULT_ICON=$RESOURCES/assets/app.png

# Quality and size targets; the time targets are shares of the pipeline's time
# on the same picture.
TIME_TARGET=0.2
TIME_TARGET_RGBA16=0.12
TIME_TARGET_RGB16=0.25
PSNR_TARGET=38
SIZE_TARGET=1500000 # bytes (1.5 MB, decimal)

for tool in "$CONVERT" "$COMPARE" /usr/bin/png2icns; do
  [ -x "$tool" ] || { echo "$0: $tool is missing" >&2; exit 1; }
done

echo "building create_bench and the maker in $BUILD" >&2
if ! cmake --build "$BUILD" --target create_bench Vellmark >&2; then
  echo "$0: cannot build create_bench (is bench/create added in bench/CMakeLists.txt?)" >&2
  exit 1
fi
BENCH=$(find "$BUILD" -type f -name create_bench -perm -u+x -print -quit)
[ -n "$BENCH" ] || { echo "$0: create_bench not found in $BUILD" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/create_bench_run.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
t0=$(date +%s)

# ---- pictures ------------------------------------------------------------
# A photo-like picture: fractal plasma, softened, with Gaussian grain; and the
# same at 16 bits per sample, once as RGB and once with an alpha channel
# falling off from the centre, the kind of large source a camera or an
# editor's export gives.
photo() { "$CONVERT" -seed 7 -size 1024x1024 plasma:fractal -blur 0x2 -attenuate 0.6 +noise Gaussian "$@"; }
photo -depth 8 "PNG24:$WORK/photo.png"
photo -depth 16 "PNG48:$WORK/rgb16.png"
photo \( -size 1024x1024 radial-gradient:white-gray20 \) -alpha off -compose CopyOpacity -composite \
  -depth 16 "PNG64:$WORK/rgba16.png"
# Independent uniform noise in every pixel: nothing but detail at the pixel scale.
"$CONVERT" -seed 7 -size 1024x1024 xc: +noise Random -depth 8 "PNG24:$WORK/random.png"

# ---- time ---------------------------------------------------------------
echo "timing $RUNS runs of ours and of the pipeline" >&2
"$BENCH" "$BUILD" "$RUNS" "$WORK/keep" >"$WORK/timing.txt"
for picture in rgba16 rgb16; do
  echo "timing $RUNS runs of ours and of the pipeline on the 16-bit $picture picture" >&2
  "$BENCH" --create-only --icon "$WORK/$picture.png" "$BUILD" "$RUNS" >"$WORK/timing_$picture.txt"
done
get() { sed -n "s/^$1=//p" "$WORK/timing.txt"; }
# get_from PICTURE KEY: a figure of the run on a 16-bit picture.
get_from() { sed -n "s/^$2=//p" "$WORK/timing_$1.txt"; }
# calc EXPR: floating-point arithmetic through awk.
calc() { awk "BEGIN { printf \"%s\", $1 }"; }
fmt() { awk -v v="$1" -v f="${2:-%.0f}" 'BEGIN { printf f, v }'; }
verdict() { if [ "$(calc "($1) ? 1 : 0")" = 1 ]; then echo "met"; else echo "**not met**"; fi; }

ours_ms=$(get ours_create_ms)
pipe_ms=$(get pipeline_ms)
ratio=$(get ratio_of_medians)
paired=$(get median_paired_ratio)
ours_cpu=$(get ours_cpu_ms)
pipe_cpu=$(get pipeline_cpu_ms)
cpu_ratio=$(get cpu_ratio_of_medians)
tools_sum=$(get icon_tools_sum_ms)
sips_tiny=$(get sips_tiny_source_ms)
convert_tiny=$(get convert_tiny_source_ms)
iconutil_ms=$(get iconutil_ms)
sips_sum=$(calc "$tools_sum - $iconutil_ms")
time_verdict=$(verdict "$ratio <= $TIME_TARGET")
declare -A TARGET16=([rgba16]=$TIME_TARGET_RGBA16 [rgb16]=$TIME_TARGET_RGB16)
declare -A OURS16 PIPE16 RATIO16 VERDICT16
for picture in rgba16 rgb16; do
  OURS16[$picture]=$(get_from "$picture" ours_create_ms)
  PIPE16[$picture]=$(get_from "$picture" pipeline_ms)
  RATIO16[$picture]=$(get_from "$picture" ratio_of_medians)
  VERDICT16[$picture]=$(verdict "${RATIO16[$picture]} <= ${TARGET16[$picture]}")
done

# ---- size ---------------------------------------------------------------
BUNDLE=$(get kept_bundle)
file_bytes=$(find "$BUNDLE" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
du_bytes=$(du -sb "$BUNDLE" | cut -f1)
du_kib=$(du -sk "$BUNDLE" | cut -f1)
size_verdict=$(verdict "$file_bytes <= $SIZE_TARGET")
size_rows=$(cd "$BUNDLE" && find . -type f -printf '%P\t%s\n' | sort |
  awk -F'\t' '{ printf "| `%s` | %d |\n", $1, $2 }')

# ---- quality --------------------------------------------------------------
echo "measuring icon quality" >&2
SIZES=(1024 512 512 256 256 128 64 32 32 16)
NAMES=(icon_512x512@2x icon_512x512 icon_256x256@2x icon_256x256 icon_128x128@2x
  icon_128x128 icon_32x32@2x icon_32x32 icon_16x16@2x icon_16x16)

# flatten IN OUT: composite on white and drop the alpha channel, so pixels
# that are (partly) transparent compare by what a viewer would see.
flatten() { "$CONVERT" "$1" -background white -alpha remove -alpha off "PNG24:$2"; }

# psnr SOURCE PIXELS: PSNR in dB of sips against ImageMagick's Lanczos
# resize, both flattened on white; "inf" when the two are identical.
psnr() {
  local src=$1 n=$2
  "$SIPS" -z "$n" "$n" "$src" --out "$WORK/ours.png"
  "$CONVERT" "$src" -filter Lanczos -resize "${n}x${n}!" "$WORK/ref.png"
  flatten "$WORK/ours.png" "$WORK/ours_flat.png"
  flatten "$WORK/ref.png" "$WORK/ref_flat.png"
  # compare writes the figure to stderr and exits 1 when the images differ.
  "$COMPARE" -metric PSNR "$WORK/ours_flat.png" "$WORK/ref_flat.png" null: 2>&1 >/dev/null | awk '{ print $1 }' || true
}

# psnr_filter SOURCE PIXELS FILTER: the same figure for ImageMagick's own
# resize with another filter, to show how far two sound filters differ.
psnr_filter() {
  local src=$1 n=$2 filter=$3
  "$CONVERT" "$src" -filter "$filter" -resize "${n}x${n}!" "PNG24:$WORK/other.png"
  "$CONVERT" "$src" -filter Lanczos -resize "${n}x${n}!" "PNG24:$WORK/ref.png"
  "$COMPARE" -metric PSNR "$WORK/other.png" "$WORK/ref.png" null: 2>&1 >/dev/null | awk '{ print $1 }' || true
}

declare -A PSNR MIN
for picture in icon photo random rgba16 rgb16; do
  case $picture in
    icon) src=$DEFAULT_ICON ;;
    *) src=$WORK/$picture.png ;;
  esac
  MIN[$picture]=inf
  for i in "${!SIZES[@]}"; do
    value=$(psnr "$src" "${SIZES[$i]}")
    [ -n "$value" ] || { echo "$0: compare gave no figure for $picture at ${SIZES[$i]}" >&2; exit 1; }
    PSNR[$picture,$i]=$value
    # The lowest finite figure; "inf" stays only if every size is identical.
    if [ "$value" != inf ] && { [ "${MIN[$picture]}" = inf ] || [ "$(calc "$value < ${MIN[$picture]} ? 1 : 0")" = 1 ]; }; then
      MIN[$picture]=$value
    fi
  done
done
show_db() { if [ "$1" = inf ]; then echo "identical"; else fmt "$1" "%.1f"; fi; }
quality_verdict() { if [ "$1" = inf ]; then echo met; else verdict "$1 >= $PSNR_TARGET"; fi; }
icon_verdict=$(quality_verdict "${MIN[icon]}")
photo_verdict=$(quality_verdict "${MIN[photo]}")
random_verdict=$(quality_verdict "${MIN[random]}")
rgba16_verdict=$(quality_verdict "${MIN[rgba16]}")
rgb16_verdict=$(quality_verdict "${MIN[rgb16]}")
psnr_rows=""
for i in "${!SIZES[@]}"; do
  mitchell=$(psnr_filter "$WORK/random.png" "${SIZES[$i]}" Mitchell)
  psnr_rows+="| ${NAMES[$i]}.png | ${SIZES[$i]} | $(show_db "${PSNR[icon,$i]}") | $(show_db "${PSNR[photo,$i]}") | $(show_db "${PSNR[random,$i]}") | $(show_db "${PSNR[rgba16,$i]}") | $(show_db "${PSNR[rgb16,$i]}") | $(show_db "$mitchell") |"$'\n'
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
elapsed=$(($(date +%s) - t0))

# ---- report ---------------------------------------------------------------
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
mem_total=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
commit=$(git -C "$HERE" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$HERE" status --porcelain 2>/dev/null | head -n1)" ]; then commit="$commit (with uncommitted changes in the tree)"; fi
magick_version=$("$CONVERT" -version | sed -n 's/^Version: ImageMagick \([^ ]*\).*/\1/p')
icns_version=$(dpkg-query -W -f '${Version}' icnsutils 2>/dev/null || echo unknown)
samples() { get "$1_samples" | tr ',' '\n' | awk '{ printf "%s%.0f", (NR > 1 ? ", " : ""), $1 }'; }
time_gap=$(calc "$ours_ms - $TIME_TARGET * $pipe_ms")
size_gap=$(calc "$file_bytes - $SIZE_TARGET")

{
cat <<EOF
# Create benchmark

Written by \`bench/create/run.sh\` on $started; run it again rather than editing
this file by hand.

It measures one "Create" with the default icon, and with two large 16-bit
pictures, end to end, as the maker runs it: the program \`create_bench\` (bench/create/create_bench.cpp) calls the
builder's \`create_app\` with the maker's own settings (resource folder
\`<build-dir>/Vellmark.app/Contents/Resources\`, tools \`tools/sips\` and
\`tools/iconutil\` in it, a fresh temporary home folder per run, and in it a fresh
runtime folder as \`XDG_RUNTIME_DIR\`, where \`sips\` keeps the picture its first
run decoded for the other nine, as it does in a desktop session). Calling the
builder directly leaves out the page, the window and the command bridge, which
add nothing the builder does not already wait for; the build itself (folders,
ten \`sips\` runs, one \`iconutil\` run, the two templates, the runtime copy) is
all there.

The peer is the pipeline a user would script on the same picture in the same
run: \`convert app.png -resize NxN! out.png\` for the ten sizes 1024, 512, 512,
256, 256, 128, 64, 32, 32, 16, then \`png2icns icon.icns\` with the six pictures
it accepts (1024, 512, 256, 128, 32 and 16 pixels: it has no 64-pixel type and
refuses a second picture of a size). The peer does less work than ours: no
templates, no runtime copy, one \`png2icns\` input fewer per duplicated size.

## Machine

- $(uname -srm), $cpu_model, $(nproc) processors, $mem_total memory
- Tree at commit $commit
- ImageMagick $magick_version (\`/usr/bin/convert\`, its default thread settings), icnsutils $icns_version
- Load average (1, 5, 15 min) before: $load_before; after: $load_after
- The machine was shared with other builds and test runs at the time, so the
  absolute times are inflated and noisy; the ratios compare runs that
  alternate within the same minutes and are the figures to go by.
- The measurements took $elapsed s (building not counted).

## Summary

| Measure | Ours | Peer or limit | Target | Result |
|---|---|---|---|---|
| Create, median wall time | $(fmt "$ours_ms") ms | pipeline $(fmt "$pipe_ms") ms | ours ≤ ${TIME_TARGET}× pipeline | $(fmt "$ratio" "%.2f")× — $time_verdict |
| Create with the 16-bit RGBA picture, median wall time | $(fmt "${OURS16[rgba16]}") ms | pipeline $(fmt "${PIPE16[rgba16]}") ms | ours ≤ ${TIME_TARGET_RGBA16}× pipeline | $(fmt "${RATIO16[rgba16]}" "%.2f")× — ${VERDICT16[rgba16]} |
| Create with the 16-bit RGB picture, median wall time | $(fmt "${OURS16[rgb16]}") ms | pipeline $(fmt "${PIPE16[rgb16]}") ms | ours ≤ ${TIME_TARGET_RGB16}× pipeline | $(fmt "${RATIO16[rgb16]}" "%.2f")× — ${VERDICT16[rgb16]} |
| Lowest PSNR over the ten sizes, default icon | $(show_db "${MIN[icon]}") dB | Lanczos reference | ≥ $PSNR_TARGET dB | $icon_verdict |
| Lowest PSNR over the ten sizes, photo-like picture | $(show_db "${MIN[photo]}") dB | Lanczos reference | ≥ $PSNR_TARGET dB | $photo_verdict |
| Lowest PSNR over the ten sizes, uniform noise | $(show_db "${MIN[random]}") dB | Lanczos reference | ≥ $PSNR_TARGET dB | $random_verdict |
| Lowest PSNR over the ten sizes, 16-bit RGBA picture | $(show_db "${MIN[rgba16]}") dB | Lanczos reference | ≥ $PSNR_TARGET dB | $rgba16_verdict |
| Lowest PSNR over the ten sizes, 16-bit RGB picture | $(show_db "${MIN[rgb16]}") dB | Lanczos reference | ≥ $PSNR_TARGET dB | $rgb16_verdict |
| Bundle size (sum of file sizes) | $file_bytes bytes | | ≤ $SIZE_TARGET bytes | $size_verdict |

## Time

$RUNS timed runs of each after one untimed round of each; ours and the
pipeline alternate, and which goes first alternates from run to run.

| | Ours (create_app) | Pipeline (convert ×10 + png2icns) |
|---|---|---|
| Median wall time | $(fmt "$ours_ms") ms | $(fmt "$pipe_ms") ms |
| All runs, wall ms | $(samples ours_create_ms) | $(samples pipeline_ms) |
| Median processor time (user + system, children included) | $(fmt "$ours_cpu") ms | $(fmt "$pipe_cpu") ms |

- Ratio of the median wall times, ours / pipeline: **$(fmt "$ratio" "%.3f")** (target ≤ $TIME_TARGET).
- Median of the per-run ratios: $(fmt "$paired" "%.3f").
- Ratio of the median processor times: $(fmt "$cpu_ratio" "%.3f").
EOF
if [ "$time_verdict" != met ]; then
cat <<EOF
- Missed by $(fmt "$(calc "$ratio / $TIME_TARGET")" "%.1f")×: to meet the target, ours would have to take about $(fmt "$time_gap") ms less per Create at this pipeline time.
EOF
fi
cat <<EOF

### Large 16-bit pictures

The same measurement, Create only, with each of the two 16-bit pictures
(below, under Icon quality) as the icon and as the pipeline's input: $RUNS
timed runs of each after one untimed round, alternating as above. Each of
the ten \`sips\` runs decodes the whole 1024×1024 source anew, 6 to 8 MB of
compressed 16-bit samples, so decoding weighs far more here than with the
default icon.

| Picture | Ours, median | Pipeline, median | Ours / pipeline | Target | Ours, all runs (ms) | Pipeline, all runs (ms) |
|---|---|---|---|---|---|---|
EOF
for picture in rgba16 rgb16; do
  case $picture in
    rgba16) label="16-bit RGBA, 1024×1024" ;;
    rgb16) label="16-bit RGB, 1024×1024" ;;
  esac
  samples16() { get_from "$picture" "$1_samples" | tr ',' '\n' | awk '{ printf "%s%.0f", (NR > 1 ? ", " : ""), $1 }'; }
  echo "| $label | $(fmt "${OURS16[$picture]}") ms | $(fmt "${PIPE16[$picture]}") ms | $(fmt "${RATIO16[$picture]}" "%.3f") | ≤ ${TARGET16[$picture]} (${VERDICT16[$picture]}) | $(samples16 ours_create_ms) | $(samples16 pipeline_ms) |"
done
cat <<EOF

### Where our time goes

The same eleven tool runs as the icon stage, timed one at a time in a
separate pass (medians over $RUNS passes), the builder's other four stages
timed together, and one resize of a 16×16 source by each tool, which costs
little beyond starting the process and its libraries. Being a separate pass,
these need not add up to the median Create above.

| Step | Median wall ms |
|---|---|
EOF
for i in "${!SIZES[@]}"; do
  echo "| sips ${SIZES[$i]}×${SIZES[$i]} (${NAMES[$i]}.png) | $(fmt "$(get "sips_$((i + 1))_${SIZES[$i]}_ms")") |"
done
cat <<EOF
| iconutil | $(fmt "$iconutil_ms") |
| **Eleven tool runs together** | **$(fmt "$tools_sum")** |
| Folders, Info.plist, config.json and runtime copy (the builder's other four stages) | $(fmt "$(get other_stages_ms)") |
| sips, 16×16 source to 16×16 (start-up) | $(fmt "$sips_tiny") |
| convert, 16×16 source to 16×16 (start-up) | $(fmt "$convert_tiny") |

The ten sips runs take $(fmt "$(calc "100 * $sips_sum / ($tools_sum + $(get other_stages_ms))")")% of that pass; ten start-ups
alone account for about $(fmt "$(calc "10 * $sips_tiny")") ms of them, and the rest is reading and decoding the
1024×1024 source anew in every run, resampling and encoding (the first,
1024-pixel row, also encodes the largest picture).

## Icon quality

PSNR in dB of \`tools/sips -z N N\` against \`convert SRC -filter Lanczos -resize NxN!\`.
Both results are flattened on white first (\`convert X -background white
-alpha remove -alpha off\`), so transparent and partly transparent pixels
count by how they look on a white background, whatever colour they hold
under zero alpha; then \`compare -metric PSNR\` on the RGB channels.
"identical" means the two pictures are equal (infinite PSNR).

Pictures:
- default icon: \`assets/app.png\` from the maker's resources (1024×1024, with transparency);
- photo-like: \`convert -seed 7 -size 1024x1024 plasma:fractal -blur 0x2 -attenuate 0.6 +noise Gaussian\`;
- uniform noise: \`convert -seed 7 -size 1024x1024 xc: +noise Random\`, independent
  random values in every pixel, the worst case for any resampler: all of its
  content lies at the finest scale, where two different filters disagree most
  (sips resamples with its own three-lobe Lanczos filter);
- 16-bit RGBA: the photo-like picture stored with 16 bits per sample
  (\`-depth 16 PNG64:\`), with an alpha channel from a radial gradient
  (\`radial-gradient:white-gray20\`, opaque at the centre, 20 % at the corners);
- 16-bit RGB: the photo-like picture stored with 16 bits per sample
  (\`-depth 16 PNG48:\`), no alpha.

All pictures but the default icon are made afresh by each run of this script.
sips reduces 16-bit samples to 8 bits as it reads them; the reference
resizes from the 16-bit samples.

The last column is for scale and not ours: ImageMagick's own Mitchell filter
against its Lanczos filter on the uniform noise, measured the same way. Where
the two ImageMagick filters differ about as much as sips does, a low figure
on that picture reflects the picture, not a fault of the resampler. At 1024
pixels Lanczos leaves the picture as it is, while Mitchell, which does not
interpolate, still smooths it.

| File | Pixels | Default icon | Photo-like | Uniform noise | 16-bit RGBA | 16-bit RGB | Uniform noise, Mitchell (for scale) |
|---|---|---|---|---|---|---|---|
$psnr_rows
## Bundle size

The bundle as built with the default icon, one figure per regular file; the
total is the sum of the file sizes in bytes (folders not counted). For
comparison, \`du -sb\` (apparent sizes, folders included) gives $du_bytes bytes
and \`du -sk\` (blocks allocated) $du_kib KiB.

| File | Bytes |
|---|---|
$size_rows
| **Total** | **$file_bytes** |

Target ≤ $SIZE_TARGET bytes: $size_verdict$(if [ "$size_verdict" != met ]; then echo " (over by $size_gap bytes)"; fi).

## Running it

\`\`\`
bench/create/run.sh <build-dir> [runs]
\`\`\`

It builds the targets \`create_bench\` and \`Vellmark\` in the build folder, needs
ImageMagick at \`/usr/bin/convert\` and \`/usr/bin/compare\` and \`png2icns\`
(icnsutils), and takes a few minutes. \`create_bench [--icon PNG]
[--create-only] <build-dir> [runs] [keep-folder]\` alone prints the timing
figures as key=value lines.
EOF
} >"$README.new"
mv "$README.new" "$README"
echo "wrote $README" >&2
