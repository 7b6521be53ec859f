#pragma once

#include <functional>

class Clock;
class SuggestionRepository;
class SuggestionsNotifier;

// What the EF review pages read and call.
struct EfReviewDeps {
    SuggestionsNotifier* suggestions = nullptr;
    SuggestionRepository* repository = nullptr;
    const Clock* clock = nullptr;  // the inbox's relative dates
    // Back to the hub.
    std::function<void()> back;
};
