// Numbers as the screens write them: grouping, at most three fraction digits, rounded.
import { describe, expect, it } from 'vitest';
import { localeNumber } from '../src/shell/format';

describe('locale number', () => {
  it.each([
    ['1234.5678', 'en-US', '1,234.568'],
    ['1234567.891', 'en-US', '1,234,567.891'],
    ['0.0', 'en-US', '0'],
    ['0.0004', 'en-US', '0'],
    ['0.0005', 'en-US', '0.001'],
    ['236500.0', 'en-US', '236,500'],
    ['1234.5678', 'de-DE', '1.234,568'],
    ['1234.5678', 'zh-CN', '1,234.568'],
    // Past a double's precision: every digit stays, rounding happens at the third fraction digit.
    ['12345678901234.0005', 'en-US', '12,345,678,901,234.001'],
    ['9007199254740993.0', 'en-US', '9,007,199,254,740,993'],
    ['1000000000000000000000.9996', 'en-US', '1,000,000,000,000,000,000,001'],
  ])('%s in %s is %s', (decimal, locale, shown) => {
    expect(localeNumber(decimal, locale)).toBe(shown);
  });
});
