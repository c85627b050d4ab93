# The -dev packages of the libraries the host builds against: installed on this machine by install-deps and
# put into the arm64 sysroot by arm64-sysroot.
host_libraries=(
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  libbrotli-dev libsodium-dev nlohmann-json3-dev libsystemd-dev libturbojpeg0-dev
)
