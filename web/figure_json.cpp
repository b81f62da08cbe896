#include "figure_json.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "charts.hpp"
#include "figure_layout.hpp"

namespace zantrel::web {

namespace {

class Json {
 public:
  std::string Take() { return std::move(text_); }

  Json& Key(const char* name) {
    Comma();
    text_ += '"';
    text_ += name;
    text_ += "\":";
    fresh_ = true;
    return *this;
  }
  Json& Open(char bracket) {
    Comma();
    text_ += bracket;
    fresh_ = true;
    return *this;
  }
  Json& Close(char bracket) {
    text_ += bracket;
    fresh_ = false;
    return *this;
  }
  Json& Number(double value) {
    Comma();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    text_ += buffer;
    return *this;
  }
  Json& Text(const std::string& value) {
    Comma();
    text_ += '"';
    for (const char c : value) {
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
        text_ += buffer;
      } else {
        text_ += c;
      }
    }
    text_ += '"';
    return *this;
  }
  Json& Numbers(const std::vector<double>& values) {
    Open('[');
    for (const double value : values) Number(value);
    return Close(']');
  }

 private:
  void Comma() {
    if (!fresh_) text_ += ',';
    fresh_ = false;
  }
  std::string text_;
  bool fresh_ = true;
};

// An axis from `low` to `high` with ticks every NiceStep, reaching AxisEnd with `headroom`.
void Axis(Json& json, const char* name, double low, double high, int ticks, bool headroom) {
  json.Key(name).Open('{');
  json.Key("low").Number(low);
  json.Key("high").Number(headroom ? figure::AxisEnd(low, high) : high);
  json.Key("step").Number(figure::NiceStep(high - low, ticks));
  json.Close('}');
}

std::string ColorText(Color color) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(color & 0xFFFFFF));
  return buffer;
}

}  // namespace

std::string FigureJsonText(const figure::StudyFigure& figure) {
  const figure::RunFigure& run = figure.Run;
  Json json;
  json.Open('{');
  json.Key("title").Text(figure.Title);
  json.Key("caption").Text(figure.Caption);
  json.Key("colors").Open('[').Text(ColorText(colors::Black));
  for (int g = 1; g <= GroupTotal; ++g) json.Text(ColorText(GroupBrushColor[g]));
  json.Close(']');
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
