// Prints every field of every message in a JAM base, as the npm package
// fidonet-jam reads it, one "name=value" line each: the board's interop test
// compares this with what it wrote. Usage: node read_jam.js BASE
'use strict';
const path = require('path');
const JAM = require(path.join(__dirname, 'node_modules', 'fidonet-jam'));

const base = JAM(process.argv[2]);
const fail = (e) => { console.error(String(e)); process.exit(1); };
const out = [];
const show = (s) => String(s === undefined ? '' : s).replace(/\n/g, '\\n');

base.readFixedHeaderInfoStruct((err) => {
  if (err) fail(err);
  const f = base.fixedHeader;
  out.push(`fixed signature=${f.Signature.toString('hex')} active=${f.activemsgs}` +
           ` base=${f.basemsgnum} modcounter=${f.modcounter}`);
  base.readJDX((err2) => {
    if (err2) fail(err2);
    const next = (n) => {
      if (n > base.size()) {
        process.stdout.write(out.join('\n') + '\n');
        return;
      }
      base.readHeader(n, (e, h) => {
        if (e) fail(e);
        // No default: the text must be decoded through the CHRS kludge.
        const opts = {defaultEncoding: 'ascii', useDefaultIfUnknown: false};
        const d = base.decodeHeader(h, opts);
        const enc = base.encodingFromHeader(h);
        const toCrc = base.crc32(d.to || '', {encoding: enc});
        const idCrc = base.crc32(d.msgid || '', {encoding: enc, keepCase: false});
        base.decodeMessage(h, opts, (e2, text) => {
          if (e2) fail(e2);
          out.push(`#${h.MessageNumber} attribute=${h.Attribute.toString(16)}`);
          out.push(`encoding=${enc}`);
          for (const k of ['from', 'to', 'subj', 'origAddr', 'toAddr', 'msgid',
                           'pid', 'timezone']) {
            out.push(`${k}=${show(d[k])}`);
          }
          out.push(`kludges=${d.kludges.join('|')}`);
          out.push(`index to crc ${base.indexStructure[n - 1].ToCRC === toCrc ? 'matches' : 'differs'}`);
          out.push(`msgid crc ${h.MSGIDcrc === idCrc ? 'matches' : 'differs'}`);
          out.push(`text=${show(text)}`);
          next(n + 1);
        });
      });
    };
    next(1);
  });
});
