#pragma once
// The system and user folders, found by the freedesktop.org (XDG) rules.
//
// Every operation returns a folder path that ends in exactly one '/'. The user folders (Desktop, Personal,
// Templates, ...) come from the XDG user-dirs file, $XDG_CONFIG_HOME/user-dirs.dirs (or
// ~/.config/user-dirs.dirs), read the way xdg-user-dir reads it: a missing or unusable entry means the home
// folder, except for the desktop, which means ~/Desktop. The base folders follow the XDG base directory
// rules: a variable that is unset, empty or not an absolute path takes its default.
//
//   Operation               Folder                                    Default when nothing is set
//   CommonFiles             files shared between programs             /usr/share/
//   ProgramFiles            add-on program packages                   /opt/
//   Windows                 the installed system                      /usr/
//   Temp                    $TMP                                      /tmp/
//   Desktop                 XDG_DESKTOP_DIR                           ~/Desktop/
//   System                  system libraries                          /usr/lib/
//   Programs                $XDG_DATA_HOME/applications/              ~/.local/share/applications/
//   Personal                XDG_DOCUMENTS_DIR                         ~/
//   Favorites               no counterpart: the home folder           ~/
//   Startup                 $XDG_CONFIG_HOME/autostart/               ~/.config/autostart/
//   Recent                  $XDG_DATA_HOME/ (holds the recent list)   ~/.local/share/
//   SendTo                  no counterpart: the home folder           ~/
//   StartMenu               $XDG_DATA_HOME/applications/              ~/.local/share/applications/
//   DesktopDirectory        XDG_DESKTOP_DIR                           ~/Desktop/
//   Nethood                 no counterpart: the home folder           ~/
//   Fonts                   system fonts                              /usr/share/fonts/
//   CommonStartmenu         first of $XDG_DATA_DIRS + applications/   /usr/local/share/applications/
//   CommonPrograms          first of $XDG_DATA_DIRS + applications/   /usr/local/share/applications/
//   CommonStartup           first of $XDG_CONFIG_DIRS + autostart/    /etc/xdg/autostart/
//   CommonDesktopDirectory  XDG_PUBLICSHARE_DIR                       ~/
//   CommonAppData           first of $XDG_DATA_DIRS                   /usr/local/share/
//   AppData                 $XDG_DATA_HOME                            ~/.local/share/
//   Printhood               no counterpart: the home folder           ~/
//   CommonFavorites         no counterpart: the home folder           ~/
//   Templates               XDG_TEMPLATES_DIR                         ~/
//   InternetCache           $XDG_CACHE_HOME                           ~/.cache/
//
// The home folder is $HOME, else the account's home folder; with neither, "/". Every folder that comes
// from the home folder or an XDG variable is created (with its missing parents, private to the user) when
// it does not exist and can be made; the path is returned either way. The fixed system folders and Temp
// are returned as they are. Any thread may call these; nothing is cached, so a changed environment or
// user-dirs file shows in the next call.

#include <string>

class TluSystemDirectory {
public:
  [[nodiscard]] static std::u16string CommonFiles();
  [[nodiscard]] static std::u16string ProgramFiles();
  [[nodiscard]] static std::u16string Windows();
  [[nodiscard]] static std::u16string Temp();
  [[nodiscard]] static std::u16string Desktop();
  [[nodiscard]] static std::u16string System();
  [[nodiscard]] static std::u16string Programs();
  [[nodiscard]] static std::u16string Personal();
  [[nodiscard]] static std::u16string Favorites();
  [[nodiscard]] static std::u16string Startup();
  [[nodiscard]] static std::u16string Recent();
  [[nodiscard]] static std::u16string SendTo();
  [[nodiscard]] static std::u16string StartMenu();
  [[nodiscard]] static std::u16string DesktopDirectory();
  [[nodiscard]] static std::u16string Nethood();
  [[nodiscard]] static std::u16string Fonts();
  [[nodiscard]] static std::u16string CommonStartmenu();
  [[nodiscard]] static std::u16string CommonPrograms();
  [[nodiscard]] static std::u16string CommonStartup();
  [[nodiscard]] static std::u16string CommonDesktopDirectory();
  [[nodiscard]] static std::u16string CommonAppData();
  [[nodiscard]] static std::u16string AppData();
  [[nodiscard]] static std::u16string Printhood();
  [[nodiscard]] static std::u16string CommonFavorites();
  [[nodiscard]] static std::u16string Templates();
  [[nodiscard]] static std::u16string InternetCache();
};
