// Environment variables, looked up through a replaceable function so that
// tests can give their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

// Looks up an environment variable; no value when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment. HOME falls back to the user's entry in the
// password database when the variable is not set.
std::optional<std::string> processEnvironment(const char* name);
