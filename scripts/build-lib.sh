# The build trees of the Debian packages and release images, shared by scripts/package and scripts/release.
# Every tree embeds the UI of the main build (build/) and uses its asset generator. A station's images
# have no developer tools unless DEVTOOLS=ON is given (a service technician's build).

JOBS=${JOBS:-$(nproc)}
ui_copy=$PWD/build/package-ui
sysroot=$PWD/build/arm64-sysroot

# The main build, release type: the UI, the asset generator, this machine's executable and its package
# (main_deb), whose Depends an arm64 package declares too: the same Debian packages, which dpkg-shlibdeps
# cannot look up for arm64 libraries that are not installed on this machine.
main_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j "$JOBS" --target terminal-app
  rm -rf "$ui_copy" && cp -r ui/build "$ui_copy"
  rm -f build/*.deb
  (cd build && cpack >/dev/null)
  main_deb=$(ls build/*.deb)
}

# arch_tree ARCH DIR [cmake flags...]: configures and builds terminal-app for ARCH (amd64 or arm64) in DIR.
arch_tree() {
  local arch=$1 dir=$2
  shift 2
  local flags=(-DCMAKE_BUILD_TYPE=Release -DQUORIN_TESTS=OFF "-DQUORIN_UI_DIR=$ui_copy"
               "-DQUORIN_EMBED_ASSETS=$PWD/build/host/embed_assets" "-DQUORIN_DEVTOOLS=${DEVTOOLS:-OFF}")
  case $arch in
    amd64) ;;
    arm64)
      scripts/arm64-sysroot "$sysroot"
      flags+=("-DCMAKE_TOOLCHAIN_FILE=$PWD/packaging/arm64-toolchain.cmake" "-DQUORIN_SYSROOT=$sysroot"
              "-DQUORIN_PACKAGE_DEPENDS=$(dpkg-deb -f "$main_deb" Depends)") ;;
    *) echo "unknown architecture $arch (amd64, arm64)" >&2; return 1 ;;
  esac
  cmake -S . -B "$dir" "${flags[@]}" "$@"
  cmake --build "$dir" -j "$JOBS" --target terminal-app
}

# debian_package DIR OUT: makes the package of the build tree DIR and moves it to OUT; prints its path.
debian_package() {
  local dir=$1 out=$2
  rm -f "$dir"/*.deb
  (cd "$dir" && cpack >/dev/null)
  mkdir -p "$out"
  local deb
  deb=$(ls "$dir"/*.deb)
  mv "$deb" "$out/"
  echo "$out/$(basename "$deb")"
}
