#pragma once

#include <array>

#include "canvas.hpp"
#include "population.hpp"

namespace zantrel {

// Colours of the charts, by the names the program's palette gives them.
namespace colors {
inline constexpr Color White = 0xFFFFFF;
inline constexpr Color Black = 0x000000;
inline constexpr Color Gray = 0x808080;
inline constexpr Color Navy = 0x000080;
inline constexpr Color Green = 0x008000;
inline constexpr Color Blue = 0x0000FF;
inline constexpr Color Aqua = 0x00FFFF;
inline constexpr Color Olive = 0x808000;
inline constexpr Color Purple = 0x800080;
inline constexpr Color Fuchsia = 0xFF00FF;
inline constexpr Color Red = 0xFF0000;
}  // namespace colors

struct Box {
  int Left, Top, Right, Bottom;
};

inline constexpr int PaintWidth = Canvas::Width;
inline constexpr int PaintHeight = Canvas::Height;
inline constexpr Box InfoBox{50, 50, 250, 250};
inline constexpr Box MapBox{350, 50, 550, 250};
inline constexpr Box ProcessBox{100, 350, 500, 550};

inline constexpr std::array<const char*, VariantTotal + 1> VariantLabel = {"",  "1", "2",
                                                                           "3", "4", "5"};
// Seven characters each: the spaces widen the coloured patch behind the amount.
inline constexpr std::array<const char*, GroupTotal + 1> GroupLabel = {
    "",        "NonCoop", "  2.5  ", "  5.0  ", "  7.5  ",
    " 10.0  ", "  2.5  ", "  5.0  ", "  7.5  ", " 10.0  "};
inline constexpr OneBased<Color, GroupTotal> GroupBrushColor = {0,
                                                                colors::Gray,
                                                                colors::Green,
                                                                colors::Navy,
                                                                colors::Blue,
                                                                colors::Aqua,
                                                                colors::Olive,
                                                                colors::Purple,
                                                                colors::Fuchsia,
                                                                colors::Red};
inline constexpr OneBased<Color, GroupTotal> GroupFontColor = {0,
                                                               colors::White,
                                                               colors::White,
                                                               colors::White,
                                                               colors::White,
                                                               colors::Black,
                                                               colors::White,
                                                               colors::White,
                                                               colors::White,
                                                               colors::White};

// The colours of the groups on the surface: the patch behind a group's label, its map cells and
// its band of the evolution chart, and the letters on the patch and the cells.
struct GroupPalette {
  OneBased<Color, GroupTotal> Brush;
  OneBased<Color, GroupTotal> Font;
};
inline constexpr GroupPalette WindowPalette{GroupBrushColor, GroupFontColor};
// Okabe and Ito's colours, which readers of any colour vision tell apart, with grey for NonCoop
// and black for the last group; each letter colour is the one of black and white that stands out
// more from its patch.
inline constexpr GroupPalette ColourBlindPalette{
    {0, 0x777777, 0xE69F00, 0x56B4E9, 0x009E73, 0x0072B2, 0xF0E442, 0xD55E00, 0xCC79A7, 0x000000},
    {0, colors::Black, colors::Black, colors::Black, colors::Black, colors::White, colors::Black,
     colors::Black, colors::Black, colors::White}};

// Where a group's box lies: row 1 NonCoop, row 2 the C_Alt groups, row 3 the I_Alt groups, with
// the gift amounts rising to the right.
struct GroupCell {
  int Row, Column;
};
constexpr GroupCell GroupPosition(int group) {
  if (group == 1) return {1, 1};
  if (group <= 5) return {2, group - 1};
  return {3, group - 5};
}

// Clears the whole surface, edges included, in the window colour.
void ClearSurface(Canvas& canvas, Color windowColor);

// The distribution panel with the counts right after set-up.
void InfoFrame(Canvas& canvas, const Population& population,
               const GroupPalette& palette = WindowPalette);
// The frame of the strategy map.
void StrategyMap(Canvas& canvas);
// The frame, axes and labels of the empty evolution chart.
void ProcessFrame(Canvas& canvas);
// The current group counts and the 10 x 10 map.
void DrawMap(Canvas& canvas, const Population& population,
             const GroupPalette& palette = WindowPalette);
// The map cell of one agent, 1..100.
void DrawAgentCell(Canvas& canvas, const Population& population, int agent,
                   const GroupPalette& palette = WindowPalette);
// The column of a round (1 or more) of the evolution chart, from the counts at the round's start
// (PrevStrategyCount) to those at its end (StrategyCount).
void DrawProcess(Canvas& canvas, const Population& population, int round,
                 const GroupPalette& palette = WindowPalette);

// The whole starting picture: panel, map frame, empty chart and map, in that order.
void DrawAll(Canvas& canvas, const Population& population,
             const GroupPalette& palette = WindowPalette);

}  // namespace zantrel
