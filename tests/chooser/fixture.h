// fixture.h -- a fresh directory tree on C: for one test, removed afterwards
#ifndef TESTS_CHOOSER_FIXTURE_H
#define TESTS_CHOOSER_FIXTURE_H

#include <windows.h>

#include <string>

struct TempTree {
    std::string root;  // C:\chooser_<process>_<n>

    TempTree();
    ~TempTree();
    void Directory(const std::string& relative);
    void File(const std::string& relative);
    std::string Path(const std::string& relative) const { return root + "\\" + relative; }
};

#endif
