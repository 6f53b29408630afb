// The Node.js range reader that scripts/setup.sh asks whether the system's Node.js will do.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { fits } = require('./node-fits.js');

const VITE = '^20.19.0 || >=22.12.0';
test('versions against ranges', () => {
  const cases = [
    // [version, range, fits]
    ['18.19.0', VITE, false], // Debian 12's own
    ['20.18.9', VITE, false],
    ['20.19.0', VITE, true],
    ['20.20.2', VITE, true],
    ['21.7.3', VITE, false], // between the two alternatives
    ['22.11.0', VITE, false],
    ['22.12.0', VITE, true],
    ['24.1.0', VITE, true],
    ['20.0.0', '>=20', true],
    ['19.9.9', '>=20', false],
    ['20.5.1', '20', true],
    ['20.5.1', '20.5', true],
    ['20.6.0', '20.5', false],
    ['20.5.1', '~20.5.0', true],
    ['20.6.0', '~20.5.0', false],
    ['22.0.0', '>= 20.19 < 22', false],
    ['21.0.0', '>= 20.19 < 22', true],
    ['0.2.5', '^0.2.3', true],
    ['0.3.0', '^0.2.3', false],
    ['23.0.0', '*', true],
  ];
  for (const [version, range, want] of cases) {
    assert.equal(fits(version, range), want, `${version} in "${range}"`);
  }
});

test('a range it cannot read is an error, not a yes', () => {
  assert.throws(() => fits('22.12.0', '>=lts'), /cannot read/);
  assert.throws(() => fits('22.12.0', 'latest'), /cannot read/);
});
