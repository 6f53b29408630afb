const DECIMALS = 18;

/**
 * A decimal text as base units: optional "-", digits, optional "." and digits, at least one digit;
 * fraction digits past the 18th only if they are zeros. No exponent, no white space.
 */
export function parseUnits(text: string): bigint {
  const m = /^(-?)([0-9]*)(?:\.([0-9]*))?$/.exec(text);
  if (m === null || (m[2] === '' && (m[3] ?? '') === '')) {
    throw new Error('invalid decimal amount: "' + text + '"');
  }
  const [, sign, whole, rawFraction = ''] = m;
  if (/[^0]/.test(rawFraction.slice(DECIMALS))) {
    throw new Error('too many decimals for 18-decimal units: "' + text + '"');
  }
  const fraction = rawFraction.slice(0, DECIMALS).padEnd(DECIMALS, '0');
  const value = BigInt((whole === '' ? '0' : whole) + fraction);
  return sign === '-' ? -value : value;
}
