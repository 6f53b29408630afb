const FORMAT = new Intl.NumberFormat(undefined, { maximumFractionDigits: 3 });

/** A decimal amount text as the screens show it: the locale's grouping, at most three fraction digits, rounded. */
export function localeNumber(decimalText: string): string {
  // Intl formats a numeric string exactly where the engine supports it, else as a Number.
  return FORMAT.format(decimalText as unknown as number);
}
