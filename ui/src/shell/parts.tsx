// Building blocks that the screens share: the card with its title, the data table and the inset
// panel. Their look is in theme/styles.css (.card, .card-title, .data-table, .inset).
import type { ReactNode } from 'react';

/** A `glow-card` with an optional title row (icon, then text). */
export function Card(props: { id?: string; title?: ReactNode; titleId?: string; icon?: ReactNode; className?: string; children?: ReactNode }) {
  return (
    <div id={props.id} className={'glow-card card' + (props.className ? ' ' + props.className : '')}>
      {props.title !== undefined && (
        <h3 id={props.titleId} className="card-title">
          {props.icon}
          {props.title}
        </h3>
      )}
      {props.children}
    </div>
  );
}

/** A column heading; `right` aligns the column to the right (the action column). */
export type Column = string | { label: string; right: true };

/**
 * A table that scrolls sideways when narrow, or the empty text in its place when there are no rows.
 * The rows are the caller's `<tr>` elements.
 */
export function DataTable(props: { id: string; columns: readonly Column[]; empty: { id: string; text: string }; children: ReactNode[] }) {
  if (props.children.length === 0) {
    return (
      <div id={props.empty.id} className="empty-text">
        {props.empty.text}
      </div>
    );
  }
  return (
    <div className="table-scroll">
      <table id={props.id} className="data-table">
        <thead>
          <tr>
            {props.columns.map((c) =>
              typeof c === 'string' ? (
                <th key={c}>{c}</th>
              ) : (
                <th key={c.label} className="right">
                  {c.label}
                </th>
              ),
            )}
          </tr>
        </thead>
        <tbody>{props.children}</tbody>
      </table>
    </div>
  );
}

/** A labelled form field: the label above the control whose id it names. */
export function Field(props: { id: string; label: string; children: ReactNode }) {
  return (
    <div className="field">
      <label className="field-label" htmlFor={props.id}>
        {props.label}
      </label>
      {props.children}
    </div>
  );
}

/** A labelled one-line text input whose value lives in the caller's state. */
export function TextField(props: {
  id: string;
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  type?: 'text' | 'number';
}) {
  return (
    <Field id={props.id} label={props.label}>
      <input
        id={props.id}
        className="cyber-input"
        type={props.type}
        placeholder={props.placeholder}
        value={props.value}
        onChange={(e) => props.onChange(e.target.value)}
      />
    </Field>
  );
}

/** A darker panel inside a card, with a small caption over its content. */
export function Inset(props: { caption: string; children: ReactNode }) {
  return (
    <div className="inset">
      <div className="inset-caption">{props.caption}</div>
      {props.children}
    </div>
  );
}

/** A labelled choice among fixed options, drawn in the input look with its own arrow. */
export function SelectField<V extends string | number>(props: {
  id: string;
  label: string;
  value: V;
  options: readonly { value: V; label: string }[];
  onChange: (value: V) => void;
}) {
  return (
    <Field id={props.id} label={props.label}>
      <div className="select-wrap">
        <select
          id={props.id}
          className="cyber-input"
          value={props.value}
          onChange={(e) => props.onChange(props.options[e.target.selectedIndex].value)}
        >
          {props.options.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      </div>
    </Field>
  );
}
