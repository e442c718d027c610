// Publishing a site folder whole: the files are written into a new folder
// beside the target, flushed to the disk, and the target, a symbolic link
// to the folder of the night it shows, is turned to the new folder with
// one rename.  A visitor (the web server) sees the old site or the new one,
// never a mix and never half a file; a run that fails or is killed leaves
// the old one as it was.
#pragma once

#include <span>
#include <string>

struct SiteFile {
  std::string name;  // a plain file name, no folder
  std::string bytes;
};

// target: "/var/www/bbs/top", a symbolic link this function made (to
// ".top.site-STAMP" beside it) or nothing yet; its folder must exist.  A
// folder or file of that name that is no such link is refused, as are a
// link of another user's and a second run publishing the same target.
// Leftovers of runs that were killed are removed.  False with the reason,
// which names the file or folder, when nothing changed.
bool PublishSite(const std::string& target, std::span<const SiteFile> files, std::string& error);
