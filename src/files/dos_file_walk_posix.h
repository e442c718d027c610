// The walk from a DOS file name to the object it names on a POSIX host,
// one path component at a time through directory descriptors, so that
// what is checked on the way is what is finally opened.  A symbolic link
// is followed only when it belongs to the running user or to root:
// whoever may write a bulletin or template folder must not steer a run
// (as root, say) into another file.  For the same reason a file of several
// hard links is taken only when it belongs to the owner of its folder (or
// both belong to the running user or to root).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "files/dos_file_host.h"

// What a walk reached: the directory that holds the final name, and the
// object of that name when it exists (never a symbolic link; an allowed
// link at the end has been followed, unless the walk keeps it).
struct WalkedName {
  int dir_fd = -1;       // O_PATH descriptor of the directory holding name
  std::string dir_path;  // that directory as a path free of links ("" or
                         // ending in "/"), to name it in messages
  std::string name;      // the final name in it, as found (case-blind)
  int fd = -1;       // O_PATH descriptor of the object, -1 when missing
  struct stat st {};  // the object's status when it exists
};

// A link as the last component: followed (opening or creating what it
// points to) or kept (removing the link itself).
enum class LastLink { kFollow, kKeep };

// Walks the host form of a DOS name ("\" as "/", the drive as the first
// component).  A component that does not exist as written is looked up
// case-blind (ASCII letters only); the text of a link is taken as it is.
// Returns 0 or an errno: EACCES for a link that may not be followed or a
// hard-linked file that may not be taken (with the reason noted for the
// failure, file_failure.h), ENOTDIR for a folder on the way that is
// missing or no folder, ELOOP for too many links.  A missing last component is no error (fd stays -1).
int WalkDosName(std::string_view dos_name, LastLink last, WalkedName& walked);

// The same for a name of either form: a host path (a tool's file named on
// its command line) is walked as written, "\" a character of a name and
// no component looked up case-blind.
int WalkName(std::string_view name, NameForm form, LastLink last, WalkedName& walked);

// Opens the object the walk reached, and only that object: O_NOFOLLOW and
// the same inode, so a name swapped since the walk is refused with EACCES,
// and so is a link put in its place.  The descriptor, or -1 with errno set.
int OpenWalked(const WalkedName& walked, int flags);

// Closes the descriptors of a walk.
void CloseWalked(WalkedName& walked);
