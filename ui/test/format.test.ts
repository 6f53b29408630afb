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
  ])('%s in %s is %s', (decimal, locale, shown) => {
    expect(localeNumber(decimal, locale)).toBe(shown);
  });
});
