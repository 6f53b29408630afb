// How amounts, times and errors are written on screen.

/**
 * The user's locale. Under the POSIX locale ("C", common on Linux machines without a language
 * set) the engine reports "C", which is no language tag and formats numbers without grouping;
 * US English stands in for it then, so amounts keep their digit grouping.
 */
export function userLocale(): string {
  const tag = typeof navigator === 'undefined' ? undefined : navigator.language;
  try {
    if (tag) return Intl.getCanonicalLocales(tag)[0];
  } catch {
    // not a language tag: fall through
  }
  const fallback = Intl.NumberFormat().resolvedOptions().locale;
  return /posix|^c$|^und/i.test(fallback) ? 'en-US' : fallback;
}

const numberFormats = new Map<string, Intl.NumberFormat>();

/**
 * A decimal text in the user's locale: digit grouping, at most three fraction digits, rounded.
 * The text itself is formatted, not a floating-point copy of it, so amounts beyond 15 or so
 * significant digits keep their digits and round at the third fraction digit.
 */
export function localeNumber(decimal: string, locale: string = userLocale()): string {
  let format = numberFormats.get(locale);
  if (format === undefined) {
    format = new Intl.NumberFormat(locale, { maximumFractionDigits: 3 });
    numberFormats.set(locale, format);
  }
  // A numeric string is formatted as the exact decimal it spells.
  return format.format(decimal as unknown as number);
}

/** Seconds since the Unix epoch as a local date and time in the user's locale format. */
export function localeDateTime(seconds: number, locale: string = userLocale()): string {
  return new Date(seconds * 1000).toLocaleString(locale);
}

/** The error's own message, unchanged; anything thrown that is not an Error as its text. */
export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
