// The text catalogue: every name in both languages, with the same inserted values, and used.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { CATALOGUES, translate } from '../src/shell/i18n';

type Catalogue = Readonly<Record<string, string>>;

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

/** What is wrong with a pair of catalogues, one line per fault. */
function problems(zh: Catalogue, en: Catalogue): string[] {
  const found: string[] = [];
  for (const key of new Set([...Object.keys(zh), ...Object.keys(en)])) {
    if (!(key in zh)) found.push(`${key}: no Chinese text`);
    else if (!(key in en)) found.push(`${key}: no English text`);
    else if (zh[key].trim() === '' || en[key].trim() === '') found.push(`${key}: empty`);
    else if (placeholders(zh[key]).join() !== placeholders(en[key]).join()) found.push(`${key}: {${placeholders(zh[key])}} vs {${placeholders(en[key])}}`);
  }
  return found;
}

function sources(dir: string): string {
  return readdirSync(dir, { withFileTypes: true })
    .map((e) => (e.isDirectory() ? sources(join(dir, e.name)) : /\.tsx?$/.test(e.name) ? readFileSync(join(dir, e.name), 'utf8') : ''))
    .join('\n');
}

describe('text catalogue', () => {
  it('finds a missing language, an empty text and values that differ', () => {
    const zh = { a: '甲 {n}', b: '乙', c: ' ', d: '丁 {id}' };
    const en = { a: 'A {n}', c: 'C', d: 'D {name}', e: 'E' };
    expect(problems(zh, en)).toEqual(['b: no English text', 'c: empty', 'd: {id} vs {name}', 'e: no Chinese text']);
  });

  it('has every text in both languages with the same values', () => {
    expect(Object.keys(CATALOGUES.en).length).toBeGreaterThan(200);
    expect(problems(CATALOGUES.zh, CATALOGUES.en)).toEqual([]);
  });

  it('holds no text the UI does not show', () => {
    const code = sources(join(__dirname, '../src')).replace(/\/\/ .*|^\s*'[\w.]+':.*$/gm, '');
    const unused = Object.keys(CATALOGUES.en).filter((key) => !code.includes(`'${key}'`));
    expect(unused).toEqual([]);
  });

  it.each<[string, Parameters<typeof translate>, string]>([
    ['a text without values', ['zh', 'refresh.done'], '余额与链上状态同步完成'],
    ['values in place', ['en', 'governance.proposal', { id: 7, title: 'Fees' }], 'Proposal #7: Fees'],
    ['an inserted value is not read again', ['en', 'governance.proposal', { id: 7, title: '{id} {title}' }], 'Proposal #7: {id} {title}'],
    ['a value left out stays visible', ['en', 'transfer.failed', {}], 'Transaction failed: {message}'],
  ])('translate: %s', (_, args, text) => {
    expect(translate(...args)).toBe(text);
  });
});
