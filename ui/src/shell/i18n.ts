// Every text the UI shows in both languages lives in one catalogue per language (texts/zh.ts,
// texts/en.ts), under the same name. A text is chosen when it is shown, in the language shown.
import { en } from './texts/en';
import { zh } from './texts/zh';

export type Language = 'zh' | 'en';
export type TextKey = keyof typeof en;
/** The values a text inserts: "{id}" takes params.id. */
export type Params = Readonly<Record<string, string | number>>;

/** A text of the catalogue with its values, as flows hand it on to be posted or shown. */
export interface Message {
  readonly key: TextKey;
  readonly params?: Params;
}

export const CATALOGUES: Readonly<Record<Language, Readonly<Record<TextKey, string>>>> = { zh, en };

/**
 * The text of `key` in `language`, each "{name}" replaced by params.name. Inserted values are
 * not read again, so an error message or a proposal title that holds braces stays as it is.
 */
export function translate(language: Language, key: TextKey, params?: Params): string {
  const text = CATALOGUES[language][key];
  if (params === undefined) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => (name in params ? String(params[name]) : whole));
}
