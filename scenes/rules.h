#pragma once
// The rules id: names the rules the game plays by, so that a replay recorded under
// other rules is known for one. It is the start of the golden replay's trace digest
// (app.Program.TheGoldenReplaysTraceKeepsItsSha256 checks it), so a change that makes
// any game play differently changes it too.

#include <string_view>

namespace scenes {

inline constexpr std::string_view kRulesId = "5337921abe722fd6";

}  // namespace scenes
