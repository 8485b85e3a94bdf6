#pragma once
// The commands of rfutil; each throws Failure on error and leaves the files
// as they were.
#include <string>

// A new, empty record file from a description file.
void cmdcreate(const std::string& file, const std::string& descfile);
// Inserts the records of a sequential file, all or none.
void cmdload(const std::string& seqfile, const std::string& file);
// Writes every record in the order of key keynum into a sequential file.
void cmdsave(const std::string& file, const std::string& seqfile, int keynum);
// Prints the file's layout and record count.
void cmdstat(const std::string& file);
// A new, empty record file with the layout of an existing one.
void cmdclone(const std::string& newfile, const std::string& file);
// Inserts every record of one file into another existing file, all or none.
void cmdcopy(const std::string& from, const std::string& to);
