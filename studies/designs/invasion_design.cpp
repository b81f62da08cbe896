/*
 * Turns a list of strategies into a study that varies nothing but the starting population, and
 * recognises such a study again from the settings of its points. InvasionDesign copies the fixed
 * settings it accepts, pins the stop rule and the mutation itself, then writes the starts: one per
 * ordered pair of resident and mutant, or with sampled rounds one per mix of each unordered pair.
 * InvasionPairOf, InvasionMixOf and InvasionPairsOf go the other way and look at settings alone,
 * so a sweep typed by hand is recognised too. The builders refuse with StudyError, while these
 * readers answer nullopt. No state is kept between calls.
 */
#include "invasion_design.hpp"

#include <algorithm>
#include <set>

#include "design_points.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

const char* const StrategyListRange =
    "give two to 45 strategy ids from 1 to 45, each once, joined by ','";

// One setting on its own, read as the settings read it. Throws StudyError.
ModelSettings WithSetting(const std::string& name, const std::string& value) {
  ModelSettings settings;
  try {
    SetSetting(settings, name, value);
  } catch (const SettingError& error) {
    throw StudyError(error.what());
  }
  return settings;
}

// The update rule and selection that the settings fix, invasion's selection 1 unless given.
ModelSettings RuleOf(const std::vector<SettingAssignment>& fixed) {
  ModelSettings settings;
  // Set before the loop, so that a selection among the fixed settings overrides it. Names other
  // than update and selection are skipped, and a bad value of theirs goes unreported here.
  settings.Selection = 1;
  for (const auto& [name, value] : fixed) {
    if (name == "update" || name == "selection") {
      try {
        SetSetting(settings, name, value);
      } catch (const SettingError& error) {
        throw StudyError(error.what());
      }
    }
  }
  return settings;
}

// Refuses what makes the sampled rounds no steps of a birth-death chain.
void CheckSampledChain(const std::vector<SettingAssignment>& fixed, const InvasionSetup& setup) {
  const ModelSettings settings = RuleOf(fixed);
  const std::string rule = SettingText(settings, "update");
  if (!UpdateRuleHasSteps(settings.Update)) {
    throw StudyError(setup.RoundsMethod + ": update=" + rule +
                     " moves every agent at a round end, so the mutants' count is no "
                     "birth-death chain: use update=moran, moran-bd, fermi or truncation, or " +
                     setup.RunsMethod);
  }
  if (settings.Selection != 1) {
    throw StudyError(setup.RoundsMethod + ": selection=" + std::to_string(settings.Selection) +
                     " plays several events a round from the same payoffs, so the mutants' "
                     "count is no birth-death chain: leave selection out (1), or use " +
                     setup.RunsMethod);
  }
  if (setup.Mutants != 1) {
    throw StudyError(setup.MutantsOption + " " + std::to_string(setup.Mutants) + " is for " +
                     setup.RunsMethod + ": " + setup.RoundsMethod +
                     " samples every count of mutants from 1 to N-1, from which the fixation "
                     "of one mutant follows; leave " +
                     setup.MutantsOption + " out");
  }
}

// The starts of the sampled rounds: every unordered pair a < b and count k = 1..N-1 of b.
Variation SampledMixes(const std::vector<int>& strategies, int agents) {
  // With strategies 1 and 6 and 4 agents the values are 1:3+6:1, 1:2+6:2 and 1:1+6:3. The ids must
  // come in ascending: i < j then gives a < b, the block order that start requires. Fewer than 2
  // agents give no values at all.
  Variation start{"start", {}};
  for (std::size_t i = 0; i < strategies.size(); ++i) {
    for (std::size_t j = i + 1; j < strategies.size(); ++j) {
      for (int k = 1; k < agents; ++k) {
        start.Values.push_back(std::to_string(strategies[i]) + ":" + std::to_string(agents - k) +
                               "+" + std::to_string(strategies[j]) + ":" + std::to_string(k));
      }
    }
  }
  return start;
}

}  // namespace

// Puts the same two conditions that CheckSampledChain refuses on, but as a yes or no and without
// regard to the mutants. With no selection given it counts as 1.
bool IsOneEventChain(const std::vector<SettingAssignment>& fixed) {
  const ModelSettings settings = RuleOf(fixed);
  return UpdateRuleHasSteps(settings.Update) && settings.Selection == 1;
}

std::vector<int> ParseStrategyList(std::string_view text, std::string_view what) {
  std::vector<int> ids;
  const std::string shown(what);
  std::string_view rest = text;
  for (;;) {
    const auto separator = rest.find(',');
    const std::string_view part = rest.substr(0, separator);
    // Starts at 0, which is outside the valid ids.
    int id = 0;
    if (!ParseWhole(part, id) || id < 1 || id > StrategyTotal) {
      throw StudyError(shown + " \"" + std::string(text) + "\": \"" + std::string(part) +
                       "\" is no strategy id; " + StrategyListRange);
    }
    // A repeated id would give the same starting population twice in InvasionDesign. The ids are
    // compared as numbers, and the search stays short because no more than StrategyTotal distinct
    // ids can get in.
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
      throw StudyError(shown + " \"" + std::string(text) + "\" names strategy " +
                       std::to_string(id) + " twice; " + StrategyListRange);
    }
    ids.push_back(id);
    // Must come before remove_prefix: npos + 1 wraps round to 0, so nothing would be removed and
    // the last id would be read again and refused as a repeat.
    if (separator == std::string_view::npos) break;
    rest.remove_prefix(separator + 1);
  }
  if (ids.size() < 2) {
    throw StudyError(shown + " \"" + std::string(text) + "\" names one strategy; " +
                     StrategyListRange);
  }
  // SampledMixes needs this order for its a < b, and the ordered pairs come out by resident and
  // then mutant because of it.
  std::sort(ids.begin(), ids.end());
  return ids;
}

StudyDesign InvasionDesign(const StudyDesign& base, const InvasionSetup& setup) {
  // The result is built from an empty design, so variations of the base would be lost silently if
  // they were let through.
  if (!base.Varied.empty()) {
    throw StudyError("an invasion study varies the starting population itself: give no --vary (" +
                     base.Varied.front().Name + ")");
  }
  if (setup.Strategies.size() < 2) {
    throw StudyError("an invasion study needs two to 45 strategies (--strategies 1,6,21,41)");
  }
  if (base.Sampling.Kind != DesignKind::Grid) {
    throw StudyError(
        "an invasion study runs every ordered pair of its strategies: it takes no "
        "sampling design (" +
        SamplingDesignText(base.Sampling) + ")");
  }
  StudyDesign design;
  design.Sampling = base.Sampling;
  // The number of agents has to be known before the starts are written, since the two blocks of
  // each start must add up to it.
  int agents = ScenarioAgentCount;
  bool selectionGiven = false;
  for (const auto& [name, value] : base.Fixed) {
    if (name == "start" || name == "scenario") {
      throw StudyError("an invasion study sets the starting population itself (resident and " +
                       std::string("mutants): leave out ") +
                       (name == "scenario" ? "--scenario" : "start"));
    }
    // The one accepted value is compared as text and then dropped below, because the study appends
    // its own stop after the loop. Kept here as well, the name would stand twice among the
    // settings, which SettingsOf refuses.
    if (name == "stop" && value != "uniform-strategy") {
      throw StudyError(
          "an invasion study stops when one strategy holds every agent or at the "
          "round limit: stop=" +
          value + " is not for it; leave stop out");
    }
    if (name == "mutation") {
      // Compared as a number, so that other spellings of zero such as 0.0 pass. The setting is
      // dropped like stop and appended once after the loop.
      if (WithSetting(name, value).MutationRate() != 0.0) {
        throw StudyError(
            "an invasion study runs without mutation, so that only the resident "
            "and the mutant take part: mutation=" +
            value + " is not for it; leave it out or set it to 0");
      }
      continue;
    }
    if (name == "stop") continue;
    if (name == "agents") agents = WithSetting(name, value).Agents;
    selectionGiven = selectionGiven || name == "selection";
    design.Fixed.emplace_back(name, value);
  }
  // One update event a round unless told otherwise: then the mutant's count is the birth-death
  // chain of the rule's textbook process, whose fixation the study estimates.
  if (!selectionGiven) design.Fixed.emplace_back("selection", "1");
  design.Fixed.emplace_back("stop", "uniform-strategy");
  design.Fixed.emplace_back("mutation", "0");
  if (setup.SampledRounds) {
    // Runs after selection has been filled in, so the check sees exactly the settings the points
    // will have. It stands ahead of SampledMixes so that a refused study builds no starts.
    CheckSampledChain(design.Fixed, setup);
    design.Varied.push_back(SampledMixes(setup.Strategies, agents));
    return design;
  }
  const int mutants = setup.Mutants;
  // The mutants must be a strict minority, because InvasionPairOf knows the resident by its larger
  // count and a tie would leave it undecided. Of 100 agents 49 may be mutants (98 < 100) but not
  // 50; of 101 agents 50 may. The bound (agents - 1) / 2 in the message gives the same 49 and 50.
  if (mutants < 1 || 2 * mutants >= agents) {
    throw StudyError("--mutants " + std::to_string(mutants) +
                     ": the mutants must be at least 1 and fewer than the residents, so at most " +
                     std::to_string((agents - 1) / 2) + " of " + std::to_string(agents) +
                     " agents");
  }
  Variation start{"start", {}};
  // n strategies give n x (n - 1) values. Resident 6 and mutant 1 with 1 mutant of 100 agents make
  // the texts 6:99 and 1:1, which are written as 1:1+6:99. The roles thus show only in the counts,
  // not in the order of the blocks.
  for (const int resident : setup.Strategies) {
    for (const int mutant : setup.Strategies) {
      if (mutant == resident) continue;
      const std::string residents =
          std::to_string(resident) + ":" + std::to_string(agents - mutants);
      const std::string invaders = std::to_string(mutant) + ":" + std::to_string(mutants);
      // Blocks in ascending id order, as start requires.
      start.Values.push_back(resident < mutant ? residents + "+" + invaders
                                               : invaders + "+" + residents);
    }
  }
  design.Varied.push_back(std::move(start));
  return design;
}

std::optional<InvasionPair> InvasionPairOf(const ModelSettings& settings) {
  const StartPopulation& start = settings.Start;
  if (!start.Explicit() || start.Blocks.size() != 2) return std::nullopt;
  // The mask leaves out the stop rules that are not optional; of the optional ones
  // uniform-strategy must be set and no other.
  if ((settings.StopRules & OptionalStopRules) != StopUniformStrategy) return std::nullopt;
  if (settings.MutationRate() != 0.0) return std::nullopt;
  // The pair holds copies of the two blocks, and binding it to a reference keeps it alive until
  // the function returns.
  const auto& [a, b] = std::pair{start.Blocks[0], start.Blocks[1]};
  if (a.Count == b.Count) return std::nullopt;
  // The larger block is the resident wherever it stands: 1:1+6:99 gives resident 6 and mutant 1.
  return a.Count > b.Count ? InvasionPair{a.Id, b.Id} : InvasionPair{b.Id, a.Id};
}

std::optional<InvasionMix> InvasionMixOf(const ModelSettings& settings) {
  const StartPopulation& start = settings.Start;
  if (!start.Explicit() || start.Blocks.size() != 2) return std::nullopt;
  if ((settings.StopRules & OptionalStopRules) != StopUniformStrategy) return std::nullopt;
  if (settings.MutationRate() != 0.0) return std::nullopt;
  // The roles go by the order of the blocks and not by their counts, since sampled mixes include
  // ties and majorities of b. So 1:40+6:60 gives resident 1, mutant 6 and 60 mutants, where
  // InvasionPairOf would call 6 the resident.
  return InvasionMix{start.Blocks[0].Id, start.Blocks[1].Id, start.Blocks[1].Count};
}

std::optional<std::vector<InvasionPair>> InvasionPairsOf(
    const std::vector<const ModelSettings*>& points) {
  if (points.empty()) return std::nullopt;
  std::vector<InvasionPair> pairs;
  std::set<std::pair<int, int>> seen;
  // Blanks what may differ or is compared by itself, so that one == covers all the other settings.
  // The agents are compared separately in the loop.
  const auto othersOf = [](const ModelSettings& settings) {
    ModelSettings others = settings;
    others.Start = {};
    others.Agents = 0;
    return others;
  };
  const ModelSettings shared = othersOf(*points.front());
  // -1 stands for no count seen yet, as the first point sets the number that the others must
  // match.
  int mutants = -1;
  for (const ModelSettings* settings : points) {
    const auto pair = InvasionPairOf(*settings);
    // The pair is tested first, as the lines below index both blocks and rely on there being two
    // of unequal size. The smaller count is then the mutants'.
    if (!pair || !(othersOf(*settings) == shared)) return std::nullopt;
    const int count = std::min(settings->Start.Blocks[0].Count, settings->Start.Blocks[1].Count);
    if (mutants >= 0 && count != mutants) return std::nullopt;
    if (settings->Agents != points.front()->Agents) return std::nullopt;
    mutants = count;
    // insert reports false for a pair already seen. Absent pairs are not looked for, so a part of
    // an invasion study passes as well.
    if (!seen.insert({pair->Resident, pair->Mutant}).second) return std::nullopt;
    pairs.push_back(*pair);
  }
  return pairs;
}

}  // namespace zantrel::studies
