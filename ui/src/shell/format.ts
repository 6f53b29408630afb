// How amounts, times and errors are written on screen.

/** A decimal text in the user's locale: digit grouping, at most three fraction digits, rounded. */
export function localeNumber(decimal: string): string {
  return Number(decimal).toLocaleString(undefined, { maximumFractionDigits: 3 });
}

/** Seconds since the Unix epoch as a local date and time in the user's locale format. */
export function localeDateTime(seconds: number): string {
  return new Date(seconds * 1000).toLocaleString();
}

/** The error's own message, unchanged; anything thrown that is not an Error as its text. */
export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
