// The steps of a METAFONT file's ligtable statements, for the checks that
// compare them with HarfBuzz's shaping.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace korvel::test {

using CodePair = std::pair<int, int>;

struct LigtableSteps {
  std::map<CodePair, std::string> kerns;  // the amount as written, without "u#"; the first of a pair wins
  std::set<CodePair> ligatures;           // pairs with a "=:" step
};

inline LigtableSteps ReadLigtableSteps(const std::string& mf) {
  LigtableSteps steps;
  size_t at = 0;
  while ((at = mf.find("ligtable ", at)) != std::string::npos) {
    size_t end = mf.find(';', at);
    std::string statement = mf.substr(at + 9, end - at - 9);
    for (char& c : statement) {
      if (c == ',') c = ' ';
    }
    std::istringstream words(statement);
    int left = 0, right = 0;
    char colon = 0;
    std::string step, amount;
    words >> left >> colon;
    while (words >> right >> step >> amount) {
      if (step == "=:") {
        steps.ligatures.insert({left, right});
      } else {
        steps.kerns.emplace(CodePair{left, right}, amount.substr(0, amount.size() - 2));
      }
    }
    at = end;
  }
  return steps;
}

}  // namespace korvel::test
