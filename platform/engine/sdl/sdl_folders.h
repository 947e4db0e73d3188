#pragma once
// The folders SDL knows: the user's own folder for a program's files, and the
// folder the running program lives in. No SDL type appears here.

#include <string>

namespace engine::sdl {

/// The per-user folder for an organisation's program, made when missing (SDL_GetPrefPath).
/// On Linux $XDG_DATA_HOME/<organisation>/<program>/, or ~/.local/share/... when that
/// is unset, empty or relative (the XDG base directories ignore such a value), with the
/// account's home when HOME is unset, empty or relative; on Windows
/// %APPDATA%\<organisation>\<program>\. With no organisation the program's folder
/// sits directly in it. UTF-8; ends in the separator ('/' on Linux); empty when the
/// user has no home folder or the folder cannot be made, and then `error` says why.
std::string userFolder(const std::string& organisation, const std::string& program, std::string* error = nullptr);

/// The folder of the running program's file, ending in '/' (SDL_GetBasePath); empty when unknown.
std::string programFolder();

}  // namespace engine::sdl
