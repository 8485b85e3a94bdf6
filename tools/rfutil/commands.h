#pragma once
// The commands of rfutil; each returns its exit status (0 done, 1 done with a
// warning that counts as a failure) and throws Failure on error, leaving the
// files as they were.
#include <string>

// A new, empty record file from a description file.
int cmdcreate(const std::string& file, const std::string& descfile);
// Inserts the records of a sequential file ("-": standard input), all or none.
int cmdload(const std::string& seqfile, const std::string& file);
// Writes every record on the path of key keynum into a sequential file ("-":
// standard output); records off the path (null keys) make it a failure
// unless the key was asked for.
int cmdsave(const std::string& file, const std::string& seqfile, int keynum, bool askedkey);
// Writes every record in physical order, past records that cannot be read.
int cmdrecover(const std::string& file, const std::string& seqfile);
// Prints the file's layout and record count.
int cmdstat(const std::string& file);
// Writes a description file of an existing record file ("" or "-": standard output).
int cmddescribe(const std::string& file, const std::string& descfile);
// A new, empty record file with the layout of an existing one.
int cmdclone(const std::string& newfile, const std::string& file);
// Inserts every record of one file into another existing file, all or none.
int cmdcopy(const std::string& from, const std::string& to);
