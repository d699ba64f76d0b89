#pragma once
// The status-line texts about what storing does to a program: after a save,
// what the file did not keep as the grid showed it; while typing, the
// characters the board has no place for. Translated through the catalogue.
#include <string>
#include <vector>

#include "core/StoredForm.h"

namespace banvero {

// "Saved; …." naming the changes of the main and of the second board's
// program (rows counted from 1); empty when neither changed.
std::string SavedChangesText(const std::vector<TStoreChange>& main, const std::vector<TStoreChange>& second);

// One sentence naming each character and what it will be stored as; empty when none.
std::string CharactersNotKeptText(const std::vector<TCharacterChange>& changes);

}  // namespace banvero
