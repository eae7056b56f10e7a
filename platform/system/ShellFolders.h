#pragma once
// Where the suite's per-user and "all users" files live. The per-user application
// data is $FENWIX_HOME/appdata, else $XDG_DATA_HOME (~/.local/share). The all-users
// application data is $FENWIX_MACHINE/appdata, else a folder in the user's data
// folder: private to the user (0700), never shared with other users.

#include <QString>

namespace fenwix::platform {

QString UserAppDataFolder();
// Per-user configuration such as autostart entries: $FENWIX_HOME/.config, so that a
// private home keeps them too, else $XDG_CONFIG_HOME (~/.config).
QString UserConfigFolder();
QString LocalAppDataFolder();     // $XDG_CACHE_HOME style local data: ~/.cache
QString AllUsersAppDataFolder();  // created with mode 0700 when missing
QString FontsFolder();            // ~/.local/share/fonts

}  // namespace fenwix::platform
