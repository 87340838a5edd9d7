/*
 * Applies a list of environment variable assignments in its constructor, records each variable's
 * earlier state, and puts those states back in its destructor, so a test can change the
 * environment for one scope only.
 */
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Sets environment variables for its lifetime and restores them afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment (std::initializer_list<std::pair<const char*, const char*>> variables)
    {
        for (const auto& [name, value] : variables)
        {
            // The old value is copied into a std::string because a later setenv or unsetenv may
            // invalidate the pointer getenv returned.
            const auto* old = std::getenv (name);
            saved.push_back ({ name, old != nullptr, old != nullptr ? old : "" });
            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

    ~ScopedEnvironment()
    {
        for (const auto& variable : saved)
            if (variable.wasSet)
                ::setenv (variable.name.c_str(), variable.value.c_str(), 1);
            else
                ::unsetenv (variable.name.c_str());
    }

private:
    struct Saved
    {
        std::string name;
        bool wasSet;
        std::string value;
    };
    std::vector<Saved> saved;
};
