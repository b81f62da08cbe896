/*
 * Reduces each point of a sweep to one tab-separated line in a scratch stream and prints the
 * sweep's table from those lines. Add has to see all the points before Write, because only then
 * are the differing columns, the widths and the stop rule totals final. Each line therefore
 * carries every column and every rule's count, and Write leaves out what is not shown. The Put
 * calls in Add set the field order that the reads in Write follow, so the two must change
 * together.
 */
#include "sweep_table_spool.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "sweep_grid.hpp"
#include "sweep_table.hpp"
#include "table_text.hpp"

namespace zantrel::studies {

namespace {

// Numbers as text that reads back as the same value (a double in hexadecimal, exactly), so that
// the table made from the stream is the table made from the statistics.
void Put(std::string& line, double value) {
  // The longest finite text, such as -0x1.fffffffffffffp+1023, has 24 characters, so 40 leave room
  // for it and its end.
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  line += text;
  line += '\t';
}
void Put(std::string& line, std::uint64_t value) {
  line += std::to_string(value);
  line += '\t';
}

// Reads back what Put wrote, field by field.
class Fields {
 public:
  // Holds a view, not a copy: the line must stay unchanged while its fields are read.
  explicit Fields(std::string_view line) : rest_(line) {}
  // An empty field keeps its place: "a", tab, tab, "b" gives "a", "" and "b". Past the end it goes
  // on giving empty fields, which Read refuses.
  std::string_view Next() {
    const std::size_t tab = rest_.find('\t');
    const std::string_view field = rest_.substr(0, tab);
    rest_ = tab == std::string_view::npos ? std::string_view() : rest_.substr(tab + 1);
    return field;
  }
  template <class Number>
  Number Read() {
    const std::string_view field = Next();
    if constexpr (std::is_floating_point_v<Number>) {
      // strtod needs a terminated string, and the field is a view into the middle of a line. It
      // also stops quietly at the first character it can't use, hence the check that it reached
      // the end.
      const std::string text(field);
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size()) Fail();
      return value;
    } else {
      Number value{};
      const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
      // An empty or too large number sets the error; "12x" sets none but stops before the x.
      if (error != std::errc() || end != field.data() + field.size()) Fail();
      return value;
    }
  }
  [[noreturn]] static void Fail() {
    throw std::runtime_error("the sweep's table could not be read back from its scratch file");
  }

 private:
  std::string_view rest_;
};

}  // namespace

SweepTableSpool::SweepTableSpool(std::iostream& scratch) : scratch_(scratch) {
  const std::size_t columns = SweepColumns().size();
  // A column counts as shared until a point differs from the first one.
  differing_.assign(columns, false);
  widths_.assign(columns, 0);
}

void SweepTableSpool::Add(const PointSummary& point) {
  const std::vector<SweepColumn>& columns = SweepColumns();
  if (!first_) {
    first_ = point.Settings;
    seeds_ = SeedsLine(point);
    for (const SweepColumn& column : columns) {
      firstVariables_.push_back(VariableText(point.Settings, column.Variable));
    }
  }
  const StudyStatistics& statistics = point.Statistics;
  // No stop rule is asked for here: which ones are shown depends on the totals over all points, so
  // the raw counts are written below and Write makes the percentages.
  const SweepTableRow row = SweepRowOf(point, {});
  line_.clear();
  Put(line_, static_cast<std::uint64_t>(point.Point));
  Put(line_, statistics.Runs());
  for (int g = 1; g <= GroupTotal; ++g) {
    const std::size_t k = static_cast<std::size_t>(g - 1);
    Put(line_, row.MeanFinalCount[k]);
    // The count is kept rather than its share, since Write computes both the percentage and the
    // interval from it.
    Put(line_, statistics.Most(g));
    const RoundsWonSummary& won = row.RoundsWon[k];
    Put(line_, won.Runs);
    Put(line_, won.Mean);
    for (const int quartile : {won.Q1, won.Q2, won.Q3}) {
      // The cast picks the integer Put; a plain int converts equally well to double, and the call
      // would be ambiguous.
      Put(line_, static_cast<std::uint64_t>(quartile));
    }
  }
  for (unsigned bit = 0; bit < stopped_.size(); ++bit) {
    Put(line_, statistics.StoppedBy(bit));
    stopped_[bit] += statistics.StoppedBy(bit);
  }
  Put(line_, row.MeanRounds);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Once set, the flag stays set, and later points skip the comparison for that column.
    if (!differing_[c] && VariableText(point.Settings, columns[c].Variable) != firstVariables_[c]) {
      differing_[c] = true;
    }
    const std::string value = columns[c].Value(point.Settings);
    // Widths are taken for shared columns too, as a later point may still make them differ.
    widths_[c] = std::max(widths_[c], value.size());
    line_ += value;
    line_ += c + 1 < columns.size() ? '\t' : '\n';
  }
  scratch_ << line_;
  if (!scratch_)
    throw std::runtime_error("the sweep's table could not be kept in its scratch file");
  // Counts a point only after its line was accepted; Write reads back this many lines.
  ++points_;
}

void SweepTableSpool::Write(std::ostream& out) {
  std::vector<unsigned> shownRules;
  for (unsigned bit = 0; bit < stopped_.size(); ++bit) {
    if (ShownStopRule(bit, stopped_[bit])) shownRules.push_back(bit);
  }
  SweepTableData head = SweepTableHead(shownRules);
  const std::vector<SweepColumn>& columns = SweepColumns();
  std::vector<std::size_t> widths;
  if (first_) {
    NameSweepColumns(head, *first_, differing_);
    head.Seeds = seeds_;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // One width per differing column, in column order, to match the varied names in the head. A
      // name of 7 characters over values of at most 4 gives 7.
      if (differing_[c]) widths.push_back(std::max(columns[c].Name.size(), widths_[c]));
    }
  }
  scratch_.flush();
  const auto rows = [&](const std::function<void(const SweepTableRow&)>& visit) {
    // Runs once per section of the table. The flags are reset first because seekg does not move a
    // stream marked as failed.
    scratch_.clear();
    scratch_.seekg(0);
    SweepTableRow row;
    for (std::int64_t k = 0; k < points_; ++k) {
      if (!std::getline(scratch_, line_)) {
        throw std::runtime_error("the sweep's table could not be read back from its scratch file");
      }
      Fields fields(line_);
      // The vectors below are appended to, so each line needs an empty row.
      row = SweepTableRow{};
      row.Point = static_cast<std::int64_t>(fields.Read<std::uint64_t>());
      row.Runs = fields.Read<std::uint64_t>();
      for (int g = 1; g <= GroupTotal; ++g) {
        row.MeanFinalCount.push_back(fields.Read<double>());
        const auto most = fields.Read<std::uint64_t>();
        row.WonPercent.push_back(100.0 * most / row.Runs);
        row.Won.push_back(WilsonInterval(most, row.Runs));
        RoundsWonSummary won;
        won.Runs = fields.Read<std::uint64_t>();
        won.Mean = fields.Read<double>();
        won.Q1 = static_cast<int>(fields.Read<std::uint64_t>());
        won.Q2 = static_cast<int>(fields.Read<std::uint64_t>());
        won.Q3 = static_cast<int>(fields.Read<std::uint64_t>());
        row.RoundsWon.push_back(won);
      }
      std::array<std::uint64_t, std::size(StopRuleNames)> stopped{};
      // Reads the counts of hidden rules as well, to reach the fields after them. With bits 0 and
      // 2 shown, counts 5, 0, 3 of 8 runs give 62.5 and 37.5.
      for (std::uint64_t& count : stopped) count = fields.Read<std::uint64_t>();
      for (const unsigned bit : shownRules)
        row.StoppedPercent.push_back(100.0 * stopped[bit] / row.Runs);
      row.MeanRounds = fields.Read<double>();
      for (std::size_t c = 0; c < columns.size(); ++c) {
        // Takes the field even when the column is shared; otherwise the next values would move one
        // column over.
        const std::string_view value = fields.Next();
        if (differing_[c]) row.Values.emplace_back(value);
      }
      visit(row);
    }
  };
  WriteSweepTable(out, head, static_cast<std::size_t>(points_), widths, rows);
}

}  // namespace zantrel::studies
