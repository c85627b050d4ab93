# user_managers ARGS...: `systemctl --user ARGS...` in the service manager of every user who has one
# running, as that user (a user's manager takes orders only from its own user). One that does not
# answer is reported and does not stop the package operation.
user_managers() {
  for socket in /run/user/*/systemd/private; do
    [ -S "$socket" ] || continue
    uid=${socket#/run/user/}
    uid=${uid%%/*}
    setpriv --reuid="$uid" --regid="$(id -g "$uid")" --init-groups \
      env XDG_RUNTIME_DIR="/run/user/$uid" systemctl --user "$@" ||
      echo "quorin-terminal: the service manager of user $uid did not do: systemctl --user $*" >&2
  done
}
