// SPDX-License-Identifier: MIT
// What of a report's lists the page shows at once: a kind's places before
// "… and N more", and the names a zip's label lists. Plain functions of the
// numbers d88info's JSON gives, with no page and no words, which app.js and
// the page's Node test (web/test/page_test.mjs) load alike.
'use strict';
// eslint-disable-next-line no-unused-vars
const kFormat = (() => {
  const kZipNamesListed = 3;  // names a zip's label lists before "…"

  // Of a kind's `count` places, the JSON keeping `kept` of them: `shown`,
  // the first ones shown at once (as the text view gives them, `first` at
  // most), `more`, those behind "… and N more" (none: no such line), and
  // `onlyCounted`, those of them the JSON counts but does not keep.
  function places(count, kept, first) {
    const shown = Math.max(0, Math.min(first, kept, count));
    return { shown, more: Math.max(0, count - shown), onlyCounted: Math.max(0, count - kept) };
  }

  // A zip's contents for its label: "DRIVER", "VOICE, MUS00, MUS01",
  // "MUS00, MUS01 … VOICE": every name up to kZipNamesListed, past that the
  // first two and the last.
  function zipNames(names) {
    if (names.length <= kZipNamesListed) return names.join(', ');
    return `${names[0]}, ${names[1]} … ${names[names.length - 1]}`;
  }

  return { places, zipNames, kZipNamesListed };
})();
