// SPDX-License-Identifier: MIT
// The page's own words, in English and in Japanese: every label, message
// and heading the page writes itself. What d88info and d88extract say (their
// sentences, ids and names) is shown as they wrote it, in English, and is
// not here. A word is a string, or a function of what it tells.
'use strict';
// eslint-disable-next-line no-unused-vars
const kWords = {
  en: {
    language: 'English',
    switchTo: 'Language',
    title: 'd88extract in the browser',
    heading: (version) => ['d88extract ', version, ' in the browser'],
    intro: ['Drop a D88 floppy-disk image file to see what ', ['code', 'd88info'], ' says of it and take the files that ',
      ['code', 'd88extract'], ' cuts from it: ', ['code', 'DRIVER'], ' from the program disk, ', ['code', 'VOICE'],
      ' and ', ['code', 'MUS00'], ' to ', ['code', 'MUS24'], ' from the data disk.'],
    privateLead: 'Nothing leaves this machine.',
    privateRest: ' The tools run here, in this page; after loading its own files the page makes no network request. '
      + 'The images stay in this tab\'s memory only while the page is open.',
    dropTitle: 'Drop disk image files here, or choose them',
    dropHint: ['.d88, .d77, .88d or any file; several at once are reported one after another'],
    chooseLabel: 'D88 image files',
    working: 'Working',
    cancel: 'Cancel',
    footer: ['The same tools for the command line, for Linux and Windows: ', ['a', 'README.html#install', 'the README\'s install section'],
      '. ', ['a', 'LICENSE.txt', 'MIT licence'], '; zips are made with ', ['a', 'fflate-LICENSE.txt', 'fflate'], '.'],
    offline: 'This page is kept for use offline.',
    // Status and progress.
    reading: (name, size, n, of) => [of > 1 ? `File ${n} of ${of}: reading ` : 'Reading ', name, ` (${size})…`],
    done: (name, ms) => [name, `: done in ${ms} ms.`],
    allDone: (count, ms) => `${count} files reported in ${ms} ms.`,
    phase: { reading: 'reading', d88info: 'd88info', d88extract: 'd88extract', text: 'd88info, as text' },
    readOf: (done, total) => `${done} of ${total} read`,
    seconds: (s) => `${s} s`,
    stopped: (name) => ['Stopped: ', name, ' was not finished, and nothing of it is kept.'],
    stoppedMore: (count) => ` The ${count === 1 ? 'file' : `${count} files`} after it ${count === 1 ? 'was' : 'were'} not read either.`,
    queued: (count, name) => [`${count === 1 ? 'The file' : `${count} files`} just dropped ${count === 1 ? 'is' : 'are'} read after `, name, '.'],
    toolsFailed: (name, why) => ['The tools stopped on ', name, ': ', why],
    workerFailed: 'the worker failed',
    notSaved: (name, why) => [name, ' was not saved: ', why],
    nameRefused: 'browsers refuse a name like it',
    bytesGone: 'the page no longer held its bytes; it does again, so try once more',
    notLoaded: (why) => `The tools could not be loaded: ${why}`,
    served: 'This page needs to be served, not opened as a file: run a static server in its folder, '
      + 'such as python3 -m http.server -b 127.0.0.1 8000, and open http://127.0.0.1:8000/.',
    // Sizes.
    bytes: (n, count) => `${n} ${count === 1 ? 'byte' : 'bytes'}`,
    kib: (n) => `${n} KiB`,
    mib: (n) => `${n} MiB`,
    // The report.
    summary: (size, images) => `${size} bytes, ${images} ${images === 1 ? 'image' : 'images'}.`,
    noReport: 'd88info gave no report on this file.',
    infoStopped: (why) => `d88info stopped on this file: ${why}`,
    outOfMemory: (mib) => `it ran out of memory: the page gives the tools at most ${mib} MiB`,
    notOpened: 'The file could not be opened: ',
    schema: (want, got) => `This page reads d88info's JSON schema ${want}, and these tools wrote schema ${got}: `
      + 'reload the page. d88info\'s text is under "d88info\'s report" below.',
    large: (name, size, images) => [name, ` is ${size}, far more than a D88 file of floppy disks holds (a 2HD image is about `
      + `1.3 MiB). ${images === null ? 'This' : `The tools look at its first ${images} images at most, as d88extract does; this`}`
      + ' can take a while, and Cancel stops it.'],
    readError: 'The file could not be read to the end; the report stops there: ',
    zip: (count, names) => `Download ${count === 1 ? 'the 1 file' : `all ${count} files`} as a .zip: ${names}`,
    zipFor: (name) => ['what d88extract writes for ', name, ', byte for byte'],
    nothingCut: 'd88extract recognises no disk in this file, so it cuts no files. Below, each image says what stands '
      + 'where the texts of the program disk and the data disk should.',
    extractStopped: (why) => `d88extract stopped on this file: ${why}`,
    extractStatus: (status) => `d88extract ended with status ${status}: `,
    console: (status) => `d88extract's messages (exit status ${status})`,
    none: '(none)',
    reports: 'the whole report, every place of every finding',
    jsonLink: 'd88info --json',
    textLink: 'd88info, as text',
    textReport: 'd88info\'s report as the command line shows it',
    textStopped: 'd88info stopped: ',
    cannotShow: (schema) => `This page cannot show d88info's report on this image (JSON schema ${schema}); `
      + 'its text is under "d88info\'s report" below.',
    // An image.
    image: (index) => `Image ${index}`,
    // What an image comes to: d88info's verdict, from its counts.
    verdict: (v, n) => {
      const files = (count) => `${n(count)} ${count === 1 ? 'file' : 'files'}`;
      let text = '';
      if (v.state === 'whole') {
        text = v.files === 1 ? 'whole, its 1 file cut' : `whole, all ${files(v.files)} cut`;
      } else if (v.state === 'damaged') {
        text = 'damaged';
        if (v.not_cut > 0) text += `, ${n(v.not_cut)} of ${files(v.files)} not cut`;
        if (v.short > 0) text += `, ${n(v.short)}${v.not_cut > 0 ? '' : ` of ${files(v.files)}`} short`;
      } else {
        text = 'not recognised, nothing cut';
      }
      if (v.finding_kinds > 0) {
        text += `, with findings of ${n(v.finding_kinds)} ${v.finding_kinds === 1 ? 'kind' : 'kinds'}`;
      }
      return text;
    },
    noName: ' — no name',
    headerUnread: 'Its header could not be read whole.',
    name: 'name',
    nameNone: '(none)',
    nameBytes: ' (bytes that are not text)',
    media: 'media',
    unknown: 'unknown',
    writeProtect: 'write protect',
    protected: 'write-protected',
    notProtected: 'not write-protected',
    offset: 'offset',
    size: 'size',
    fileHolds: (n) => `; the file holds ${n} of them`,
    tracks: 'tracks',
    tracksText: (present, usable) => `${present} present, ${usable} usable`,
    recordCrc: 'crc32',
    content: 'content',
    notChecksummed: 'not checksummed: ',
    asRead: 'as read',
    asReadContent: (crc, bytes) => ['content crc32 ', crc, ` (${bytes} bytes), `],
    asReadLeftOut: 'content not checksummed: ',
    asReadLayout: (regular) => `layout ${regular ? 'regular' : 'not regular'}`,
    asReadNote: ': the bytes as d88extract reads them; the content and layout lines give the disk as its writer meant it',
    layout: 'layout',
    findings: 'Findings',
    fileFindings: 'Findings of the file',
    noFindings: 'No findings.',
    places: (n, count) => `, ${n} ${count === 1 ? 'place' : 'places'}:`,
    more: (n) => `… and ${n} more`,
    moreInJson: (n) => `… and ${n} more, in d88info's JSON below`,
    disk: { program: 'program disk, cuts', data: 'data disk, cuts', none: 'not recognised' },
    probe: { 'program disk': 'program disk', 'data disk': 'data disk' },
    file: 'file',
    length: 'bytes',
    crc: 'crc32',
    state: 'state',
    download: 'download',
    whole: 'whole',
    short: (n) => `short, ${n} bytes: `,
    notCut: 'not cut: ',
    replacedBy: (index) => `replaced by image ${index}'s`,
    downloadOne: (name, bytes) => `download ${name}, ${bytes} bytes`,
  },
  ja: {
    language: '日本語',
    switchTo: '言語',
    title: 'ブラウザーで動く d88extract',
    heading: (version) => ['ブラウザーで動く d88extract ', version],
    intro: ['D88 形式のフロッピーディスクのイメージファイルをドロップすると、', ['code', 'd88info'], ' による診断を表示し、',
      ['code', 'd88extract'], ' が切り出すファイルを保存できます。プログラムディスクからは ', ['code', 'DRIVER'],
      '、データディスクからは ', ['code', 'VOICE'], ' と ', ['code', 'MUS00'], '〜', ['code', 'MUS24'], ' です。'],
    privateLead: 'データはこのコンピューターの外に出ません。',
    privateRest: 'ツールはこのページの中で動きます。ページ自身のファイルを読み込んだ後は、ネットワークへの要求を一切しません。'
      + 'イメージはページを開いている間だけ、このタブのメモリーに置かれます。',
    dropTitle: 'ディスクイメージのファイルをここにドロップするか、選んでください',
    dropHint: ['.d88・.d77・.88d など。複数のファイルは一つずつ順に診断します'],
    chooseLabel: 'D88 イメージファイル',
    working: '処理中',
    cancel: '中止',
    footer: ['Linux と Windows 用のコマンドライン版は', ['a', 'README.html#install', 'README のインストールの節'],
      'にあります。', ['a', 'LICENSE.txt', 'MIT ライセンス'], '。zip の作成には ', ['a', 'fflate-LICENSE.txt', 'fflate'], ' を使っています。'],
    offline: 'このページはオフラインでも使えるよう保存されています。',
    reading: (name, size, n, of) => [of > 1 ? `${of} 個中 ${n} 個目: ` : '', name, ` (${size}) を読み込み中…`],
    done: (name, ms) => [name, `: ${ms} ミリ秒で完了しました。`],
    allDone: (count, ms) => `${count} 個のファイルを ${ms} ミリ秒で診断しました。`,
    phase: { reading: '読み込み', d88info: 'd88info', d88extract: 'd88extract', text: 'd88info (テキスト)' },
    readOf: (done, total) => `${total} 中 ${done} を読み込み済み`,
    seconds: (s) => `${s} 秒`,
    stopped: (name) => ['中止しました: ', name, ' は最後まで処理されず、何も残していません。'],
    stoppedMore: (count) => `後に続く ${count} 個のファイルも読み込んでいません。`,
    queued: (count, name) => [`今追加した ${count} 個のファイルは `, name, ' の後に読み込みます。'],
    toolsFailed: (name, why) => [name, ' の処理中にツールが止まりました: ', why],
    workerFailed: 'ワーカーが異常終了しました',
    notSaved: (name, why) => [name, ' を保存できませんでした: ', why],
    nameRefused: 'ブラウザーが受け付けない名前です',
    bytesGone: 'ページが中身を失っていました。用意し直したので、もう一度押してください',
    notLoaded: (why) => `ツールを読み込めませんでした: ${why}`,
    served: 'このページはファイルとして開くのではなく、サーバーから配信する必要があります。そのフォルダーで '
      + 'python3 -m http.server -b 127.0.0.1 8000 などの静的サーバーを起動し、http://127.0.0.1:8000/ を開いてください。',
    bytes: (n) => `${n} バイト`,
    kib: (n) => `${n} KiB`,
    mib: (n) => `${n} MiB`,
    summary: (size, images) => `${size} バイト、イメージ ${images} 個。`,
    noReport: 'd88info はこのファイルについて何も報告しませんでした。',
    infoStopped: (why) => `d88info はこのファイルの処理中に止まりました: ${why}`,
    outOfMemory: (mib) => `メモリーが足りなくなりました (このページがツールに与えるのは最大 ${mib} MiB です)`,
    notOpened: 'ファイルを開けませんでした: ',
    schema: (want, got) => `このページが読むのは d88info の JSON スキーマ ${want} ですが、ツールが書いたのはスキーマ ${got} です。`
      + 'ページを再読み込みしてください。d88info のテキストは下の「コマンドラインと同じ d88info の報告」にあります。',
    large: (name, size, images) => [name, ` は ${size} あり、フロッピーディスクの D88 ファイルとしては大きすぎます (2HD のイメージは約 1.3 MiB)。`
      + (images === null ? '' : `ツールは d88extract と同じく最初の ${images} イメージまでを見ます。`)
      + '時間がかかることがあり、「中止」で止められます。'],
    readError: 'ファイルを最後まで読めなかったため、報告はそこで終わります: ',
    zip: (count, names) => `${count === 1 ? '1 個のファイル' : `全 ${count} 個のファイル`}を .zip で保存: ${names}`,
    zipFor: (name) => ['d88extract が ', name, ' から書き出すものと 1 バイトも違いません'],
    nothingCut: 'd88extract はこのファイルのどのディスクも認識しないため、ファイルを切り出しません。'
      + '下のイメージごとに、プログラムディスクとデータディスクの文字列があるべき場所に何があるかを示します。',
    extractStopped: (why) => `d88extract はこのファイルの処理中に止まりました: ${why}`,
    extractStatus: (status) => `d88extract は終了ステータス ${status} で終わりました: `,
    console: (status) => `d88extract のメッセージ (終了ステータス ${status})`,
    none: '(なし)',
    reports: 'すべての所見のすべての箇所を含む報告全体',
    jsonLink: 'd88info --json',
    textLink: 'd88info (テキスト)',
    textReport: 'コマンドラインと同じ d88info の報告',
    textStopped: 'd88info が止まりました: ',
    cannotShow: (schema) => `このページはこのイメージについての d88info の報告 (JSON スキーマ ${schema}) を表示できません。`
      + 'テキストは下の「コマンドラインと同じ d88info の報告」にあります。',
    image: (index) => `イメージ ${index}`,
    verdict: (v, n) => {
      let text = '';
      if (v.state === 'whole') {
        text = v.files === 1 ? '無傷: ファイル 1 個を切り出せます' : `無傷: ファイル ${n(v.files)} 個をすべて切り出せます`;
      } else if (v.state === 'damaged') {
        const lost = [];
        if (v.not_cut > 0) lost.push(`${n(v.not_cut)} 個は切り出せません`);
        if (v.short > 0) lost.push(`${n(v.short)} 個は途中までです`);
        text = `損傷: ファイル ${n(v.files)} 個のうち ${lost.join('、')}`;
      } else {
        text = '認識されないディスク: 何も切り出しません';
      }
      if (v.finding_kinds > 0) text += `、指摘 ${n(v.finding_kinds)} 種類`;
      return text;
    },
    noName: ' — 名前なし',
    headerUnread: 'ヘッダーを最後まで読めませんでした。',
    name: '名前',
    nameNone: '(なし)',
    nameBytes: ' (テキストではないバイト)',
    media: 'メディア',
    unknown: '不明',
    writeProtect: '書き込み禁止',
    protected: '書き込み禁止',
    notProtected: '書き込み可',
    offset: '位置',
    size: 'サイズ',
    fileHolds: (n) => `。ファイルにあるのはそのうち ${n} バイト`,
    tracks: 'トラック',
    tracksText: (present, usable) => `${present} 個あり、${usable} 個が使用可能`,
    recordCrc: 'CRC-32',
    content: '内容',
    notChecksummed: 'チェックサムなし: ',
    asRead: '読み取ったまま',
    asReadContent: (crc, bytes) => ['内容 CRC-32 ', crc, ` (${bytes} バイト)、`],
    asReadLeftOut: '内容のチェックサムなし: ',
    asReadLayout: (regular) => `配置は${regular ? '規則的' : '不規則'}`,
    asReadNote: '。d88extract はバイトをこのとおりに読みます。内容と配置の行は、書いたツールが意図したとおりのディスクのものです',
    layout: '配置',
    findings: '所見',
    fileFindings: 'ファイルの所見',
    noFindings: '所見はありません。',
    places: (n) => `、${n} 箇所:`,
    more: (n) => `… ほか ${n} 箇所`,
    moreInJson: (n) => `… ほか ${n} 箇所 (下の d88info の JSON にあります)`,
    disk: { program: 'プログラムディスク。切り出すファイル:', data: 'データディスク。切り出すファイル:', none: '認識できません' },
    probe: { 'program disk': 'プログラムディスク', 'data disk': 'データディスク' },
    file: 'ファイル',
    length: 'バイト数',
    crc: 'CRC-32',
    state: '状態',
    download: '保存',
    whole: '完全',
    short: (n) => `不完全、${n} バイト: `,
    notCut: '切り出せません: ',
    replacedBy: (index) => `イメージ ${index} のもので置き換え`,
    downloadOne: (name, bytes) => `${name} を保存、${bytes} バイト`,
  },
};
