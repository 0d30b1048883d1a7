#!/usr/bin/env bash
# Installs what is missing, builds the program (Release), installs it into
# dist/, creates the database on first use and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The program needs a display: say so before a build the user would otherwise wait through.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "没有可用的图形显示（DISPLAY 未设置），无法启动 Kelvora物品管理软件。" >&2
  echo "No display: set DISPLAY (or run under a desktop session) to start the program." >&2
  exit 1
fi

bash tools/deps.sh

if [ ! -f build-release/build.ninja ]; then
  echo "首次构建需要编译全部源文件，在双核机器上约需 10 到 20 分钟；以后只编译改动的文件。"
  echo "The first build compiles every source file: about 10 to 20 minutes on two cores; later builds only what changed."
fi
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_TESTS=OFF -DKELVORA_BENCH=OFF >/dev/null
cmake --build build-release --target kelvora kelvora-tool
cmake --install build-release --prefix "$root/dist" >/dev/null

# The database, pictures and files live in dist/ and are never touched by a build.
if [ ! -f dist/Data/db.edb ]; then
  dist/kelvora-tool init dist
fi

exec dist/kelvora
