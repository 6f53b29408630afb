// Exits 0 when the running Node.js satisfies an npm "engines" range such as
// "^20.19.0 || >=22.12.0", 1 when it does not, 2 when the range has a form this reader does not
// know. Plain CommonJS without newer syntax, so that any old Node.js can answer.
//   node scripts/lib/node-fits.js RANGE
'use strict';

function parse(text) {
  var m = /^v?(\d+)(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?$/.exec(text);
  if (!m) return null;
  var part = function (s) { return s === undefined || /[xX*]/.test(s) ? null : Number(s); };
  return [Number(m[1]), part(m[2]), part(m[3])];
}

function cmp(a, b) {
  for (var i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// One comparator ("^20.19.0", ">=22.12", "20") against version v, [major, minor, patch].
function satisfies(v, comparator) {
  var m = /^(\^|~|>=|<=|>|<|=)?\s*(.+)$/.exec(comparator);
  var op = m[1] || '';
  var want = parse(m[2]);
  if (!want) throw new Error('cannot read "' + comparator + '"');
  var low = [want[0], want[1] || 0, want[2] || 0];
  if (op === '>=') return cmp(v, low) >= 0;
  if (op === '>') return want[1] === null ? v[0] > want[0] : cmp(v, low) > 0;
  if (op === '<') return cmp(v, low) < 0;
  if (op === '<=') return want[1] === null ? v[0] <= want[0] : cmp(v, low) <= 0;
  if (op === '^') return v[0] === want[0] && cmp(v, low) >= 0 &&
    (want[0] !== 0 || v[1] === low[1]);
  if (op === '~') {
    return cmp(v, low) >= 0 && v[0] === want[0] && (want[1] === null || v[1] === want[1]);
  }
  // A bare or "=" version; a partial one ("20", "20.19") stands for every version it begins.
  return v[0] === want[0] && (want[1] === null || v[1] === want[1]) &&
    (want[2] === null || v[2] === want[2]);
}

function fits(version, range) {
  var v = parse(version);
  if (!v) throw new Error('cannot read the version "' + version + '"');
  return range.split('||').some(function (alternative) {
    var parts = alternative.trim().replace(/(\^|~|>=|<=|>|<|=)\s+/g, '$1').split(/\s+/);
    return parts.every(function (c) { return c === '' || c === '*' || satisfies(v, c); });
  });
}

if (require.main === module) {
  var range = process.argv[2] || '';
  try {
    process.exit(fits(process.versions.node, range) ? 0 : 1);
  } catch (e) {
    process.stderr.write('node-fits: ' + e.message + '\n');
    process.exit(2);
  }
}
module.exports = { fits: fits };
