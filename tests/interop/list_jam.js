// Lists the messages of a JAM base as the npm package fidonet-jam reads
// them, for the fault tests to compare with the board's own reader: one
// line "NUMBER FROM SUBJECT TEXT" per message that is not deleted, the three
// texts as hex of their code page 437 bytes (line ends back to CR). Checks
// on the way what the package itself takes on trust: the signatures, and
// that every header, its subfields and its text lie inside their files.
// Exits 1 with the reason when the base does not read whole.
// Usage: node list_jam.js BASE
'use strict';
const path = require('path');
const modules = path.join(__dirname, 'node_modules');
const JAM = require(path.join(modules, 'fidonet-jam'));
const iconv = require(path.join(modules, 'iconv-lite'));

const base = JAM(process.argv[2]);
const fail = (e) => { console.error(String(e)); process.exit(1); };
const hex = (s) => iconv.encode(String(s === undefined ? '' : s), 'cp437').toString('hex') || '-';
const out = [];

base.readFixedHeaderInfoStruct((err) => {
  if (err) fail(err);
  if (base.fixedHeader.Signature.toString('hex') !== '4a414d00') fail('no JAM signature in .jhr');
  base.readJDX((err2) => {
    if (err2) fail(err2);
    base.readJDT((err3) => {
      if (err3) fail(err3);
      const next = (n) => {
        if (n > base.size()) {
          process.stdout.write(out.map((l) => l + '\n').join(''));
          return;
        }
        const at = base.indexStructure[n - 1].offset;
        if (at + 76 > base.JHR.length) fail(`index ${n}: no whole header at ${at}`);
        if (base.JHR.readUInt32LE(at + 8) + at + 76 > base.JHR.length) {
          fail(`index ${n}: subfields run past the end of .jhr`);
        }
        base.readHeader(n, (e, h) => {
          if (e) fail(e);
          if (h.Signature.toString('hex') !== '4a414d00') fail(`index ${n}: no header signature`);
          if ((h.Attribute >>> 0) & 0x80000000) return next(n + 1);  // deleted
          if (h.Offset + h.TxtLen > base.JDT.length) fail(`message ${h.MessageNumber}: text past .jdt`);
          const opts = {defaultEncoding: 'cp437'};
          const d = base.decodeHeader(h, opts);
          base.decodeMessage(h, opts, (e2, text) => {
            if (e2) fail(e2);
            out.push(`${h.MessageNumber} ${hex(d.from)} ${hex(d.subj)} ${hex(text.replace(/\n/g, '\r'))}`);
            next(n + 1);
          });
        });
      };
      next(1);
    });
  });
});
