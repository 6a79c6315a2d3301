// SPDX-License-Identifier: MIT
// The page's words and its choices of what to show at once, loaded as the
// page loads them (words.js and format.js, classic scripts) and run in Node:
// each plural decided on the number and not on its formatted text, the
// Japanese words for what is left of a list, which places of a finding kind
// are shown before "… and N more" (and no "… and 0 more"), and the names a
// zip's label lists. The browser test (browser_test.mjs) holds the page
// itself to d88info's JSON.
//
//   node web/test/page_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import vm from 'node:vm';

const pageDir = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'page');
// A classic script's top-level constant, as the page's other scripts see it.
const load = (file, name) => vm.runInNewContext(`${fs.readFileSync(path.join(pageDir, file), 'utf8')}\n;${name}`,
  { Intl, console }, { filename: file });
const kWords = load('words.js', 'kWords');
const kFormat = load('format.js', 'kFormat');
// The parts a word gives, as the page's text: nested lists flattened.
const text = (word) => (Array.isArray(word) ? word.map(text).join('') : String(word));

test('a plural is chosen on the number, not on the number as written', () => {
  // [language, word, the number, what it gives]; 1,000 begins with "1".
  const cases = [
    ['en', 'places', 1, ', 1 place:'],
    ['en', 'places', 1000, ', 1,000 places:'],
    ['en', 'places', 2, ', 2 places:'],
    ['ja', 'places', 1, '、1 箇所:'],
    ['ja', 'places', 1000, '、1,000 箇所:'],
    ['en', 'summary', 1, '2 bytes, 1 image.'],
    ['en', 'summary', 1000, '2 bytes, 1000 images.'],
    ['en', 'zip', 1, 'Download the 1 file as a .zip: X'],
    ['en', 'zip', 1000, 'Download all 1000 files as a .zip: X'],
    ['en', 'stoppedMore', 1, ' The file after it was not read either.'],
    ['en', 'stoppedMore', 1000, ' The 1000 files after it were not read either.'],
    ['en', 'queued', 1, 'The file just dropped is read after X.'],
    ['en', 'queued', 1000, '1000 files just dropped are read after X.'],
    ['en', 'bytes', 1, '1 byte'],
    ['en', 'bytes', 1000, '1,000 bytes'],
    ['ja', 'bytes', 1, '1 バイト'],
  ];
  for (const [lang, key, count, want] of cases) {
    const formatted = new Intl.NumberFormat(lang).format(count);
    // Each as the page calls it: the number formatted where it is shown.
    const args = {
      places: [formatted, count], bytes: [formatted, count], summary: ['2', count], zip: [count, 'X'], stoppedMore: [count], queued: [count, 'X'],
    }[key];
    assert.equal(text(kWords[lang][key](...args)), want, `${lang} ${key} ${count}`);
  }
});

test('the Japanese words for the places left out', () => {
  assert.equal(text(kWords.ja.more('1,000')), '… ほか 1,000 箇所');
  assert.equal(text(kWords.ja.moreInJson('4')), '… ほか 4 箇所 (下の d88info の JSON にあります)');
  assert.equal(text(kWords.en.more('1,000')), '… and 1,000 more');
});

test('each language has every word, of the same kind', () => {
  for (const lang of Object.keys(kWords)) {
    for (const [key, word] of Object.entries(kWords.en)) {
      assert.equal(typeof kWords[lang][key], typeof word, `${lang} ${key}`);
    }
    assert.deepEqual(Object.keys(kWords[lang]).sort(), Object.keys(kWords.en).sort(), lang);
  }
});

test('a kind\'s places: the first shown, the rest behind "… and N more", none when none is left', () => {
  // [places counted, places the JSON keeps, places given first, shown, more, only counted]
  const cases = [
    [1, 1, 3, 1, 0, 0],        // one place: no "… and 0 more"
    [2, 2, 3, 2, 0, 0],
    [3, 3, 3, 3, 0, 0],        // exactly as many as are given first
    [4, 4, 3, 3, 1, 0],        // one past it
    [1000, 1000, 3, 3, 997, 0],
    [5000, 1000, 3, 3, 4997, 4000],  // the JSON keeps 1,000 of them
    [2, 1, 3, 1, 1, 1],        // the report's bound reached: one kept
    [4, 4, 1, 1, 3, 0],
  ];
  for (const [count, kept, first, shown, more, onlyCounted] of cases) {
    assert.deepEqual({ ...kFormat.places(count, kept, first) }, { shown, more, onlyCounted }, `${count} ${kept} ${first}`);
  }
});

test('a zip\'s label lists its names up to three, "…" only past them', () => {
  const names = (n) => Array.from({ length: n }, (_, i) => `F${i}`);
  const cases = [
    [1, 'F0'],
    [2, 'F0, F1'],
    [3, 'F0, F1, F2'],
    [4, 'F0, F1 … F3'],
    [26, 'F0, F1 … F25'],
  ];
  assert.equal(kFormat.kZipNamesListed, 3);
  for (const [count, want] of cases) assert.equal(kFormat.zipNames(names(count)), want, `${count} names`);
});

test('an image\'s verdict in words, as d88info words it in English', () => {
  const n = (count) => new Intl.NumberFormat('en').format(count);
  const v = (state, files, whole, short, notCut, kinds) => ({
    state, files, whole, short, not_cut: notCut, finding_kinds: kinds,
  });
  // [the verdict, English (d88info's own text), Japanese]
  const cases = [
    [v('whole', 1, 1, 0, 0, 0), 'whole, its 1 file cut', '無傷: ファイル 1 個を切り出せます'],
    [v('whole', 26, 26, 0, 0, 0), 'whole, all 26 files cut', '無傷: ファイル 26 個をすべて切り出せます'],
    [v('damaged', 26, 24, 0, 2, 0), 'damaged, 2 of 26 files not cut', '損傷: ファイル 26 個のうち 2 個は切り出せません'],
    [v('damaged', 26, 25, 1, 0, 0), 'damaged, 1 of 26 files short', '損傷: ファイル 26 個のうち 1 個は途中までです'],
    [v('damaged', 26, 23, 1, 2, 1), 'damaged, 2 of 26 files not cut, 1 short, with findings of 1 kind',
      '損傷: ファイル 26 個のうち 2 個は切り出せません、1 個は途中までです、指摘 1 種類'],
    [v('damaged', 1, 0, 0, 1, 0), 'damaged, 1 of 1 file not cut', '損傷: ファイル 1 個のうち 1 個は切り出せません'],
    [v('not-recognised', 0, 0, 0, 0, 2), 'not recognised, nothing cut, with findings of 2 kinds',
      '認識されないディスク: 何も切り出しません、指摘 2 種類'],
  ];
  for (const [verdict, en, ja] of cases) {
    assert.equal(text(kWords.en.verdict(verdict, n)), en);
    assert.equal(text(kWords.ja.verdict(verdict, n)), ja);
  }
});
