// SPDX-License-Identifier: MIT
// The README and the documents it links to, as pages the browser shows:
//
//   node web/render_docs.mjs SOURCE_DIR OUT_DIR README.md docs/json.md ...
//
// writes OUT_DIR/README.html, OUT_DIR/docs/json.html and so on, each with
// its headings' anchors as GitHub makes them (`#install`, `#the-page`), so
// that a link into a section lands there, and each link to one of the
// documents (`docs/json.md#keys`) turned to its page. Run by
// web/CMakeLists.txt when the page is built; marked comes from
// web/node_modules (npm ci in web/).
import fs from 'node:fs';
import path from 'node:path';
import { Marked } from 'marked';

const [sourceDir, outDir, ...documents] = process.argv.slice(2);
if (!sourceDir || !outDir || documents.length === 0) {
  console.error('usage: render_docs.mjs SOURCE_DIR OUT_DIR DOCUMENT.md...');
  process.exit(2);
}

// A heading's anchor as GitHub makes it: lower case, each space a '-',
// every character but letters, digits, '-' and '_' left out; a second
// heading of the same words gets "-1", a third "-2".
function slugger() {
  const seen = new Map();
  return (text) => {
    const base = text.toLowerCase().replace(/[^\p{L}\p{N}\s_-]/gu, '').replace(/\s/g, '-');
    const count = seen.get(base) || 0;
    seen.set(base, count + 1);
    return count === 0 ? base : `${base}-${count}`;
  };
}

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

for (const document of documents) {
  const source = fs.readFileSync(path.join(sourceDir, document), 'utf8');
  const slug = slugger();
  const marked = new Marked({ gfm: true });
  marked.use({
    renderer: {
      heading({ tokens, depth, text }) {
        const plain = text.replace(/<[^>]*>/g, '').replace(/[`*_]/g, '');
        return `<h${depth} id="${escapeHtml(slug(plain))}">${this.parser.parseInline(tokens)}</h${depth}>\n`;
      },
    },
    walkTokens(token) {
      // A link to one of the documents, relative, leads to its page.
      if (token.type === 'link' && !/^[a-z]+:/i.test(token.href)) {
        token.href = token.href.replace(/\.md(#|$)/, '.html$1');
      }
    },
  });
  const title = (/^# (.*)$/m.exec(source) || [null, path.basename(document, '.md')])[1];
  // The page's own stylesheet; its name is given at the page's build.
  const depth = document.split('/').length - 1;
  const up = '../'.repeat(depth);
  const html = `<!DOCTYPE html>
<!-- SPDX-License-Identifier: MIT -->
<!-- Made from ${document} when the page is built. -->
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'; script-src 'none'; style-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; form-action 'none'">
<title>${escapeHtml(title)}</title>
<link rel="icon" href="data:,">
<link rel="stylesheet" href="${up}style.css">
</head>
<body class="document">
<main>
${marked.parse(source)}</main>
</body>
</html>
`;
  const out = path.join(outDir, document.replace(/\.md$/, '.html'));
  fs.mkdirSync(path.dirname(out), { recursive: true });
  fs.writeFileSync(out, html);
}
