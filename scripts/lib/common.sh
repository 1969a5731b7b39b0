# Shared by scripts/test, scripts/demo and scripts/screenshot. Source it.
KORVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Every Debian package the build, the tests and the demo need.
KORVANE_PACKAGES="cmake ninja-build g++ pkg-config python3 qt6-base-dev qt6-base-private-dev qt6-charts-dev
  libqt6opengl6-dev libxkbcommon-dev libgl-dev libmariadb-dev libsimdjson-dev libsodium-dev
  libzip-dev libxlsxwriter-dev libcpp-httplib-dev mariadb-server mariadb-client fonts-noto-cjk xvfb xauth
  g++-mingw-w64-x86-64 iputils-ping imagemagick poppler-utils xdotool libqrencode-dev zbar-tools
  cups cups-client libcups2-dev fonts-wqy-microhei fonts-noto-color-emoji"

ensure_packages() {
  local missing=()
  for p in $KORVANE_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# build DIR BUILD_TYPE [extra cmake args...]
build_korvane() {
  local dir=$1 type=$2
  shift 2
  cmake -S "$KORVANE_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# Starts the private MariaDB; stops it when the calling shell exits.
start_private_db() {
  eval "$("$KORVANE_ROOT/scripts/mariadb-start")"
  trap 'stop_private_services' EXIT
}

# Starts the private CUPS scheduler with its test queue (CUPS_SERVER points
# the program and Qt at it); stopped with the private MariaDB.
start_private_cups() {
  eval "$("$KORVANE_ROOT/scripts/cups-start")"
}

KORVANE_SERVICE_PIDS=()
stop_private_services() {
  for pid in "${KORVANE_SERVICE_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  "$KORVANE_ROOT/scripts/cups-stop" "${KORVANE_CUPS_DIR:-}"
  "$KORVANE_ROOT/scripts/mariadb-stop" "${KORVANE_DB_DIR:-}"
}
