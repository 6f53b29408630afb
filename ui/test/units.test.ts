import { describe, expect, it } from 'vitest';
import { formatUnits } from '../src/chain/formatUnits';
import { parseUnits } from '../src/chain/parseUnits';

const E18 = 10n ** 18n;

describe('formatUnits', () => {
  it.each([
    [0n, '0.0'],
    [E18 + E18 / 2n, '1.5'],
    [1000n * E18, '1000.0'],
    [1n, '0.000000000000000001'],
    [-(2n * E18 + E18 / 4n), '-2.25'],
    [-1n, '-0.000000000000000001'],
    [123456789n * E18 + 120n, '123456789.00000000000000012'],
  ])('%s base units -> %s', (value, text) => {
    expect(formatUnits(value)).toBe(text);
  });
});

describe('parseUnits', () => {
  it.each([
    ['0', 0n],
    ['1.5', E18 + E18 / 2n],
    ['1000.0', 1000n * E18],
    ['-2.25', -(2n * E18 + E18 / 4n)],
    ['.5', E18 / 2n],
    ['7.', 7n * E18],
    ['0.000000000000000001', 1n],
    ['1.123456789012345678000', 1123456789012345678n], // 21 fraction digits, the last three zeros
    ['00012', 12n * E18],
  ])('%s -> %s', (text, value) => {
    expect(parseUnits(text)).toBe(value);
  });

  it.each([
    ['', 'empty'],
    ['.', 'no digit'],
    ['-', 'sign only'],
    ['1e18', 'exponent'],
    ['1E3', 'exponent'],
    [' 1', 'leading space'],
    ['1 ', 'trailing space'],
    ['1 000', 'inner space'],
    ['1,5', 'comma'],
    ['+1', 'plus sign'],
    ['1.2.3', 'two points'],
    ['0x10', 'hex'],
    ['1.0000000000000000001', 'non-zero 19th fraction digit'],
    ['0.000000000000000000100', 'non-zero 19th digit followed by zeros'],
  ])('refuses %j (%s)', (text) => {
    expect(() => parseUnits(text)).toThrow();
  });

  it('round-trips what formatUnits writes', () => {
    for (const v of [0n, 1n, E18, -E18 - 1n, 98765432109876543210987654321n]) {
      expect(parseUnits(formatUnits(v))).toBe(v);
    }
  });
});
