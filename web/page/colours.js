// Colours of the page's own views: the groups' colours of the surface (the window's or the
// colour-blind-safe ones), each darkened where it would stand out less than 3:1 from the white
// the views are drawn on, so that every line and mark can be seen; and the styles of the
// measures, which are no groups and take none of the groups' colours.
'use strict';
const zantrelColours = (() => {
  const channels = (hex) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  const hexOf = (rgb) => `#${rgb.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('')}`;

  // Relative luminance and contrast ratio as WCAG 2 defines them.
  function luminance(hex) {
    const [r, g, b] = channels(hex).map((v) => {
      const s = v / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }
  function contrast(a, b) {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  }

  // The colour, or the darkest of its shades needed to stand out at least 3:1 from `background`
  // (the same hue, each channel scaled down in steps of 2 %).
  function readable(hex, background = '#ffffff') {
    const rgb = channels(hex);
    for (let f = 1; f > 0; f -= 0.02) {
      const shade = hexOf(rgb.map((v) => v * f));
      if (contrast(shade, background) >= 3) return shade;
    }
    return '#000000';
  }

  // Each group's own dash, so that lines are told apart without their colours too.
  const dashes = [[], [], [8, 3], [2, 3], [8, 3, 2, 3], [], [8, 3], [2, 3], [8, 3, 2, 3]];

  // The lines of the measures that are not a group's: the families' gifts and the levels of
  // standing, in black and greys of at least 4.5:1, each with a dash of its own, and their names.
  const measureStyles = {
    given_calt: { label: 'C_Alt family', color: '#000000', dash: [] },
    given_ialt: { label: 'I_Alt family', color: '#000000', dash: [9, 4] },
    given_noncoop: { label: 'NonCoop', color: '#767676', dash: [2, 4] },
    given_total: { label: 'all agents', color: '#595959', dash: [10, 4, 2, 4] },
    standing_1: { label: 'level 1 (gave 2.5)', color: '#000000', dash: [] },
    standing_2: { label: 'level 2 (gave 5.0)', color: '#3d3d3d', dash: [9, 4] },
    standing_3: { label: 'level 3 (gave 7.5)', color: '#595959', dash: [2, 4] },
    standing_4: { label: 'level 4 (gave 10.0)', color: '#767676', dash: [10, 4, 2, 4] },
  };

  return { luminance, contrast, readable, dashes, measureStyles };
})();
