const DECIMALS = 18;
const SCALE = 10n ** BigInt(DECIMALS);

/** Base units as a plain decimal text: "0.0", "1.5", "1000.0", "-2.25"; no grouping, no rounding. */
export function formatUnits(value: bigint): string {
  const negative = value < 0n;
  const abs = negative ? -value : value;
  const whole = abs / SCALE;
  let fraction = (abs % SCALE).toString().padStart(DECIMALS, '0').replace(/0+$/, '');
  if (fraction === '') fraction = '0';
  return (negative ? '-' : '') + whole.toString() + '.' + fraction;
}
