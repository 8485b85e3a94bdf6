#pragma once
// The files the storage library keeps beside a record file NAME while it
// changes it: NAME-journal, the pre-image of a change that has not ended
// (rolled back by the next Open of an opener that may write), and NAME-wal
// and NAME-shm, which it would read beside the file were they there. Left
// by an earlier file of the same name, any of them would be taken as the
// new file's own, so a file that is made anew must have none.
#include <string>
#include <vector>

namespace recmgr {

// The side files that exist beside path, journal first.
std::vector<std::string> sidefiles(const std::string& path);

// Removes every side file beside path; *removed gets the names removed.
// Returns 0, or the errno of the first that could not be removed (the rest
// are still tried).
int removesidefiles(const std::string& path, std::vector<std::string>* removed);

}  // namespace recmgr
