#pragma once

#include <functional>

class AuthController;
class Clock;
class SuggestionRepository;
class SuggestionsNotifier;

// What the EF review pages read and call.
struct EfReviewDeps {
    SuggestionsNotifier* suggestions = nullptr;
    SuggestionRepository* repository = nullptr;
    const Clock* clock = nullptr;  // the inbox's relative dates
    // Whose session the page belongs to: nothing is sent for it once the
    // person changed. None: a page built alone, always the same session.
    const AuthController* auth = nullptr;
    // Back to the hub.
    std::function<void()> back;
};
