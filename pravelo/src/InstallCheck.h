#pragma once
// The program's own check that an installation works, run by the test flag
// `pravelo --check-install` without a window or a display: it starts the
// engine with the program's folder and the user's folders as a real start
// would, makes sure every plug-in that ships in data/*_dll loads and works
// (each tool is listed, each effect and command is made and released, each
// file format exports its readers), ends the engine and reports the files
// it could not save. Every line of the report names one plug-in or problem.

#include <ostream>

inline constexpr const char* kCheckInstallFlag = "--check-install";

// 0 when everything loaded and was saved, 1 otherwise.
int RunInstallCheck(std::ostream& out);
