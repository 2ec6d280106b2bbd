import type { ReactNode } from 'react';
import { RequiredLabel } from './RequiredLabel';

/** One label-and-field row of a two-column form grid. */
export function FieldRow({ label, required = true, children }: { label: string; required?: boolean; children: ReactNode }) {
  return (
    <>
      <span className="pt-1.5">
        {required ? <RequiredLabel title={label} /> : <span className="text-[13px] text-[#DFE1E5]">{label}</span>}
      </span>
      {children}
    </>
  );
}
