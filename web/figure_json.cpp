/*
 * Writes a study's figure as one JSON object from which the page can draw without working out
 * scales or colours. FigureJsonText puts the title, caption and colours first for every kind, then
 * a run's counts and measures, or a sweep through SweepJson, or nothing more than the kind. Axis,
 * Series and SweepJson add keys to whatever object is open in the Json passed to them, so the
 * order of the calls is the order of the text.
 */
#include "figure_json.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "charts.hpp"
#include "figure_layout.hpp"
#include "json_text.hpp"

namespace zantrel::web {

namespace {

// An axis from `low` to `high` with ticks every NiceStep, reaching AxisEnd with `headroom`.
void Axis(Json& json, const char* name, double low, double high, int ticks, bool headroom) {
  json.Key(name).Open('{');
  json.Key("low").Number(low);
  // Without headroom the axis ends exactly at `high`. The step below comes from `low` and `high`
  // in both cases, not from the lengthened end.
  json.Key("high").Number(headroom ? figure::AxisEnd(low, high) : high);
  json.Key("step").Number(figure::NiceStep(high - low, ticks));
  json.Close('}');
}

// The mask drops the top byte, so the text has six digits whatever that byte holds: 0xFF336699
// gives "#336699", which with its ending null just fills the buffer.
std::string ColorText(Color color) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(color & 0xFFFFFF));
  return buffer;
}

void Series(Json& json, const char* name, const std::vector<figure::GroupSeries>& groups) {
  json.Key(name).Open('[');
  for (const figure::GroupSeries& group : groups) {
    json.Open('{').Key("group").Number(group.Group).Key("name").Text(group.Name);
    json.Key("values").Numbers(group.Mean).Key("low").Numbers(group.Low);
    json.Key("high").Numbers(group.High).Close('}');
  }
  json.Close(']');
}

// A sweep of one setting: each panel's mean final counts and shares won against its values.
void SweepJson(Json& json, const figure::StudyFigure& figure) {
  json.Key("xName").Text(figure.XName);
  json.Key("xLabels").Open('[');
  for (const std::string& label : figure.XLabels) json.Text(label);
  json.Close(']');
  json.Key("categorical").Number(figure.CategoricalX ? 1 : 0);
  // The x axis as the sweep figure's: the values with 3 % to spare each side (half a place for
  // values that are no numbers), steps for some 8 ticks.
  const std::vector<double>& x = figure.Panels.empty() ? std::vector<double>{} : figure.Panels[0].X;
  if (figure.CategoricalX) {
    // Places count from 0, so three labels give an axis from -0.5 to 2.5 with a tick for each
    // label.
    json.Key("x").Open('{').Key("low").Number(-0.5);
    json.Key("high").Number(static_cast<double>(figure.XLabels.size()) - 0.5);
    json.Key("step").Number(1).Close('}');
  } else {
    // The first panel's values set this axis for all panels. With no values it covers 0 to 1
    // before the padding.
    const double low = x.empty() ? 0 : *std::min_element(x.begin(), x.end());
    const double high = x.empty() ? 1 : *std::max_element(x.begin(), x.end());
    // Values from 10 to 110 get 3 on each side, an axis from 7 to 113. A single value has no range
    // to take 3 % of, so 20 gives 19.5 to 20.5.
    const double pad = high > low ? (high - low) * 0.03 : 0.5;
    json.Key("x").Open('{').Key("low").Number(low - pad).Key("high").Number(high + pad);
    json.Key("step").Number(figure::NiceStep(high - low, 8)).Close('}');
  }
  Axis(json, "counts", 0, figure.Agents, 10, true);
  Axis(json, "won", 0, 100, 10, true);
  json.Key("panels").Open('[');
  for (const figure::SweepPanel& panel : figure.Panels) {
    json.Open('{').Key("title").Text(panel.Title).Key("x").Numbers(panel.X);
    Series(json, "counts", panel.Counts);
    Series(json, "won", panel.Won);
    json.Close('}');
  }
  json.Close(']');
}

}  // namespace

std::string FigureJsonText(const figure::StudyFigure& figure, int step) {
  const figure::RunFigure& run = figure.Run;
  Json json;
  json.Open('{');
  json.Key("title").Text(figure.Title);
  json.Key("caption").Text(figure.Caption);
  // Black fills index 0, so that a group's number is also its index in this list.
  json.Key("colors").Open('[').Text(ColorText(colors::Black));
  for (int g = 1; g <= GroupTotal; ++g) json.Text(ColorText(GroupBrushColor[g]));
  json.Close(']');
  // A sweep or any other kind leaves here, and so has to close the outer object itself; the rest
  // reads figure.Run.
  if (figure.Type != figure::Kind::Run) {
    json.Key("kind").Text(figure.Type == figure::Kind::Sweep ? "sweep" : "other");
    if (figure.Type == figure::Kind::Sweep) SweepJson(json, figure);
    json.Close('}');
    return json.Take();
  }
  json.Key("kind").Text("run");
  json.Key("step").Number(step);
  // At least 1, so that the axis keeps a width when there are no rounds or the last one is 0.
  const double last = run.Counts.Rounds.empty() ? 1 : std::max(1.0, run.Counts.Rounds.back());
  json.Key("counts").Open('{');
  json.Key("title").Text("Agents per group over the rounds");
  Axis(json, "x", 0, last, 10, false);
  Axis(json, "y", 0, figure.Agents, 10, true);
  json.Key("rounds").Numbers(run.Counts.Rounds);
  json.Key("groups").Open('[');
  for (const figure::GroupSeries& group : run.Counts.Groups) {
    json.Open('{').Key("group").Number(group.Group).Key("name").Text(group.Name);
    json.Key("values").Numbers(group.Mean).Close('}');
  }
  json.Close(']').Close('}');
  json.Key("measures").Open('[');
  for (const figure::MeasurePanel& panel : run.Measures) {
    json.Open('{').Key("title").Text(panel.Title).Key("valueTitle").Text(panel.ValueTitle);
    Axis(json, "x", 0, std::max(1.0, panel.LastRound), 10, false);
    // Each measure brings its own bottom and top, so the axis takes them as they are, without
    // headroom.
    Axis(json, "y", panel.Bottom, panel.Top, 5, false);
    json.Key("lines").Open('[');
    for (const figure::MeasureLine& line : panel.Lines) {
      json.Open('{').Key("group").Number(line.Group).Key("name").Text(line.Name);
      json.Key("x").Numbers(line.X).Key("y").Numbers(line.Mean).Close('}');
    }
    json.Close(']').Close('}');
  }
  json.Close(']').Close('}');
  return json.Take();
}

}  // namespace zantrel::web
